#include "ui/DirSelectForm.h"

#include "player/FolderPlaces.h"
#include "player/UserFolders.h"
#include "ui/Anchors.h"
#include "ui/FolderTreeModel.h"
#include "ui/WindowFonts.h"

#include <QApplication>
#include <QCompleter>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeView>

#include <algorithm>

namespace zarnu {

namespace {

constexpr int ClientWidth = 239;
constexpr int ClientHeight = 276;
// Beside its caption a title bar holds the window's icon, its close box and
// margins; the window is made this much wider than the caption's text.
constexpr int CaptionAllowance = 72;

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Neither button is a default one: Enter and Escape go to keyPressEvent.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The design width, or wider when the caption would be cut in the default font.
int WindowWidth(const QString& caption) {
    const int text = QFontMetrics(QApplication::font()).horizontalAdvance(caption);
    return std::max(ClientWidth, text + CaptionAllowance);
}

} // namespace

TDirSelectForm::TDirSelectForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DirSelectForm"));
    setWindowTitle(QStringLiteral("zarnu::Verzeichnis auswählen"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());

    EPath = new QLineEdit(this);
    EPath->setObjectName(QStringLiteral("EPath"));
    // Completes folders only, read as they are typed.
    completionModel_ = new QFileSystemModel(this);
    completionModel_->setOption(QFileSystemModel::DontWatchForChanges);
    completionModel_->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    completionModel_->setRootPath(QStringLiteral("/"));
    auto* completer = new QCompleter(completionModel_, this);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    EPath->setCompleter(completer);

    model_ = new FolderTreeModel(ChooserPlaces(), this);
    ShellTreeView = new QTreeView(this);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    ShellTreeView->setModel(model_);
    ShellTreeView->setHeaderHidden(true);
    ShellTreeView->setIndentation(19);
    // The places at the top open like any folder.
    ShellTreeView->setRootIsDecorated(true);
    ShellTreeView->setExpandsOnDoubleClick(false);
    ShellTreeView->setSelectionMode(QAbstractItemView::SingleSelection);

    BCancel = Button(this, "BCancel", QStringLiteral("A&bbrechen"));
    BOK = Button(this, "BOK", QStringLiteral("O&K"));
    QFont bold = BOK->font();
    bold.setBold(true);
    BOK->setFont(bold);

    // Laid out at the design size, then widened (the anchors follow) so that
    // the caption is whole; the window is no narrower than that.
    resize(ClientWidth, ClientHeight);
    auto* anchors = new Anchors(this, QSize(ClientWidth, ClientHeight));
    anchors->Add(EPath, QRect(4, 4, 230, 21), Anchors::Left | Anchors::Top | Anchors::Right);
    anchors->Add(ShellTreeView, QRect(4, 29, 230, 211), Anchors::All);
    anchors->Add(BCancel, QRect(79, 247, 75, 25), Anchors::Right | Anchors::Bottom);
    anchors->Add(BOK, QRect(160, 247, 75, 25), Anchors::Right | Anchors::Bottom);
    const QSize size(WindowWidth(windowTitle()), ClientHeight);
    setMinimumSize(size);
    resize(size);

    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BOK, &QPushButton::clicked, this, &TDirSelectForm::BOKClick);
    connect(ShellTreeView, &QTreeView::doubleClicked, this, &TDirSelectForm::ShellTreeViewDblClick);
    connect(ShellTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                followingTree_ = true;
                EPath->setText(QString::fromStdString(model_->FilePath(current)));
                followingTree_ = false;
                typedSinceTree_ = false;
            });
    connect(EPath, &QLineEdit::returnPressed, this, &TDirSelectForm::EPathReturn);
    connect(EPath, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!followingTree_)
            typedSinceTree_ = true;
        // The completions come from the folder being typed in, read on demand.
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            const QModelIndex folder = completionModel_->index(slash == 0 ? "/" : text.left(slash));
            if (folder.isValid() && completionModel_->canFetchMore(folder))
                completionModel_->fetchMore(folder);
        }
    });

    const std::string start = PreferredStartFolder();
    if (!start.empty()) {
        SetTreePath(start);
    }
}

std::string TDirSelectForm::TreePath() const {
    const QModelIndexList selected = ShellTreeView->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return {};
    }
    return model_->FilePath(selected.front());
}

void TDirSelectForm::SetTreePath(const std::string& path) {
    const QModelIndex index = model_->IndexOf(path);
    if (!index.isValid()) {
        return;
    }
    ShellTreeView->setCurrentIndex(index);
    ShellTreeView->scrollTo(index);
}

void TDirSelectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Browsing that ended with "A&bbrechen" is forgotten: the chooser opens
    // at the folder taken last.
    if (!event->spontaneous() && !selectedDir_.empty() && TypedFolder(selectedDir_)) {
        SetTreePath(selectedDir_);
    }
    ShellTreeView->setFocus();
}

void TDirSelectForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == EPath) {
        // The path field has handled it (EPathReturn): it opens the folder only.
        event->accept();
        return;
    }
    if (enter) {
        // In the tree Enter takes its folder, as a double click does.
        event->accept();
        if (focusWidget() == ShellTreeView)
            Take(TreePath());
        else
            BOKClick();
        return;
    }
    // Escape closes it as "A&bbrechen" does.
    QDialog::keyPressEvent(event);
}

void TDirSelectForm::EPathReturn() {
    const std::optional<std::string> folder = TypedFolder(EPath->text().toStdString());
    if (!folder) {
        QApplication::beep();
        EPath->selectAll();
        return;
    }
    SetTreePath(*folder);
    followingTree_ = true;
    EPath->setText(QString::fromStdString(*folder));
    followingTree_ = false;
    typedSinceTree_ = false;
}

void TDirSelectForm::BOKClick() {
    // The field speaks when it was typed in after the last pick in the tree.
    const QString typed = EPath->text();
    if (!typedSinceTree_ || typed.trimmed().isEmpty()) {
        Take(TreePath());
        return;
    }
    const std::optional<std::string> folder = TypedFolder(typed.toStdString());
    if (!folder) {
        QMessageBox box(QMessageBox::Information, windowTitle(),
                        QStringLiteral("Diesen Ordner gibt es nicht:\n") + typed, QMessageBox::Ok,
                        this);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.exec();
        EPath->setFocus();
        EPath->selectAll();
        return;
    }
    SetTreePath(*folder);
    Take(*folder);
}

void TDirSelectForm::ShellTreeViewDblClick() {
    Take(TreePath());
}

void TDirSelectForm::Take(const std::string& folder) {
    selectedDir_ = folder;
    accept();
}

} // namespace zarnu
