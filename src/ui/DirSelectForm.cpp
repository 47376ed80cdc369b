#include "ui/DirSelectForm.h"

#include "player/UserFolders.h"
#include "ui/Anchors.h"
#include "ui/WindowFonts.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeView>

namespace zarnu {

namespace {

constexpr int ClientWidth = 239;
constexpr int ClientHeight = 276;

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Neither button is a default one: Enter and Escape go to keyPressEvent.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

TDirSelectForm::TDirSelectForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DirSelectForm"));
    setWindowTitle(QStringLiteral("zarnu::Verzeichnis auswählen"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());

    model_ = new QFileSystemModel(this);
    // The tree is read once as it is opened; watching every opened folder
    // would cost inotify watches for nothing while the chooser is hidden.
    model_->setOption(QFileSystemModel::DontWatchForChanges);
    model_->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    model_->setRootPath(QStringLiteral("/"));

    ShellTreeView = new QTreeView(this);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    ShellTreeView->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column) {
        ShellTreeView->hideColumn(column);
    }
    ShellTreeView->setHeaderHidden(true);
    ShellTreeView->setIndentation(19);
    ShellTreeView->setRootIsDecorated(false);
    ShellTreeView->setExpandsOnDoubleClick(false);
    ShellTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The root folder is the one top node; open it so its folders show.
    ShellTreeView->expand(model_->index(QStringLiteral("/")));

    BCancel = Button(this, "BCancel", QStringLiteral("A&bbrechen"));
    BOK = Button(this, "BOK", QStringLiteral("O&K"));
    QFont bold = BOK->font();
    bold.setBold(true);
    BOK->setFont(bold);

    resize(ClientWidth, ClientHeight);
    auto* anchors = new Anchors(this, QSize(ClientWidth, ClientHeight));
    anchors->Add(ShellTreeView, QRect(4, 4, 230, 236), Anchors::All);
    anchors->Add(BCancel, QRect(79, 247, 75, 25), Anchors::Right | Anchors::Bottom);
    anchors->Add(BOK, QRect(160, 247, 75, 25), Anchors::Right | Anchors::Bottom);

    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BOK, &QPushButton::clicked, this, &TDirSelectForm::BOKClick);
    connect(ShellTreeView, &QTreeView::doubleClicked, this, &TDirSelectForm::ShellTreeViewDblClick);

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
    return model_->filePath(selected.front()).toStdString();
}

void TDirSelectForm::SetTreePath(const std::string& path) {
    const QModelIndex index = model_->index(QString::fromStdString(path));
    if (!index.isValid()) {
        return;
    }
    ShellTreeView->setCurrentIndex(index);
    ShellTreeView->scrollTo(index);
}

void TDirSelectForm::keyPressEvent(QKeyEvent* event) {
    // Escape does not cancel (only the button and the close box do); Enter
    // takes the selected folder, as "O&K" does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        BOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDirSelectForm::BOKClick() {
    selectedDir_ = TreePath();
    accept();
}

void TDirSelectForm::ShellTreeViewDblClick() {
    selectedDir_ = TreePath();
    accept();
}

} // namespace zarnu
