/*
 * Paints a list row in two layers: the row itself through a shared RowPainter, then the style's
 * focus frame on top. The index supplies a TitleRow by value, and the option supplies font,
 * rectangle, state and palette. Both layers use the same colour group, so an inactive or disabled
 * list looks consistent.
 */
#include "ui/TitleListDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace zarnu {

void TitleListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The painter is kept across rows and paints, and rebuilt only when a row arrives with another
    // font.
    if (!rowPainter_ || rowPainter_->font() != option.font) {
        rowPainter_.emplace(option.font);
    }
    // The list's own colours for the row's state, as its standard rows use them.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    const QBrush& background =
        option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base);
    const QColor& text =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);

    const QVariant row = index.data(TitleListModel::TitleRowRole);
    // An index without a title yields an empty variant, whose type does not match, so shown is
    // null. Otherwise shown points into row, which must therefore live until the paint call is
    // over.
    const auto* shown = row.metaType() == QMetaType::fromType<TitleRow>()
                            ? static_cast<const TitleRow*>(row.constData())
                            : nullptr;
    rowPainter_->paint(*painter, option.rect, shown, background, text);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Assigns only the base part that both option types share, such as rectangle, state and
        // palette.
        focus.QStyleOption::operator=(option);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

QSize TitleListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The width follows the list: rows span the viewport.
    return QSize(0, RowHeight);
}

} // namespace zarnu
