#pragma once

#include "player/FolderPlaces.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <memory>
#include <string>
#include <vector>

namespace zarnu {

// The folder chooser's tree: the places a user looks for first (home, music
// folder, mounted media), then the root "/". A folder's subfolders, hidden
// ones included, are listed when it is first opened, and not watched later.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    explicit FolderTreeModel(std::vector<FolderPlace> places, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The folder's path; empty for no index.
    std::string FilePath(const QModelIndex& index) const;
    // The row that shows this folder, below the place that holds it most
    // closely (the music folder before home, home before "/"); folders on the
    // way are listed, and listed anew where the one looked for is new.
    // Invalid when the folder does not exist.
    QModelIndex IndexOf(const std::string& path);

  private:
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOfNode(const Node* node) const;
    void List(Node& node);
    // Adds the folders in the node's folder that it does not hold yet.
    void AddNewFolders(Node& node);
    QIcon IconOf(const Node& node) const;

    std::vector<std::unique_ptr<Node>> places_;
    QIcon folderIcon_;
};

} // namespace zarnu
