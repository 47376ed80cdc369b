#pragma once

#include <QDialog>

#include <string>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace zarnu {

class FolderTreeModel;

// The folder chooser: a path field that takes a typed or pasted path, and
// the folder tree, which lists the places a user looks for (home, music
// folder, mounted media) before the root "/", hidden folders included.
// Created once and kept; each opening shows the folder taken last.
class TDirSelectForm : public QDialog {
    Q_OBJECT

  public:
    // Preselects the user's music (or documents) folder when it exists, the
    // home folder otherwise.
    explicit TDirSelectForm(QWidget* parent = nullptr);

    // The folder last taken over with "O&K", Enter or a double click; empty
    // when none was selected then.
    const std::string& SelectedDir() const { return selectedDir_; }

    // The selected folder's path, empty without a selection.
    std::string TreePath() const;
    // Selects the folder and opens the tree down to it; the path field shows it.
    void SetTreePath(const std::string& path);

    QLineEdit* EPath = nullptr;
    QTreeView* ShellTreeView = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BOK = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BOKClick();
    void ShellTreeViewDblClick();
    void EPathReturn();
    void Take(const std::string& folder);

    FolderTreeModel* model_ = nullptr;
    QFileSystemModel* completionModel_ = nullptr;
    std::string selectedDir_;
    bool followingTree_ = false; // the field is being set to the tree's folder
    bool typedSinceTree_ = false;
};

} // namespace zarnu
