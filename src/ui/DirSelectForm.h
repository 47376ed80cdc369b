#pragma once

#include <QDialog>

#include <string>

class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace zarnu {

// The folder chooser: the file system's folders from the root down, hidden
// ones included. Created once and kept, so it reopens with the folder chosen
// last still selected.
class TDirSelectForm : public QDialog {
    Q_OBJECT

  public:
    // Preselects the user's music (or documents) folder when it exists.
    explicit TDirSelectForm(QWidget* parent = nullptr);

    // The folder last taken over with "O&K" or a double click; empty when none
    // was selected then.
    const std::string& SelectedDir() const { return selectedDir_; }

    // The selected folder's path, empty without a selection.
    std::string TreePath() const;
    // Selects the folder and opens the tree down to it.
    void SetTreePath(const std::string& path);

    QTreeView* ShellTreeView = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BOK = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BOKClick();
    void ShellTreeViewDblClick();

    QFileSystemModel* model_ = nullptr;
    std::string selectedDir_;
};

} // namespace zarnu
