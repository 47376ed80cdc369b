/*
 * Serves a folder tree to a Qt view and reads a folder from disk only when it is opened or a path
 * is looked up through it. The places form the top rows; below them each node owns its children,
 * and a model index carries a pointer to its node. fetchMore and IndexOf both use List, which
 * marks a folder as read and has AddNewFolders insert the missing rows. Rows are appended and
 * never removed, so a node's row and address hold as long as the model lives.
 */
#include "ui/FolderTreeModel.h"

#include <QFileIconProvider>

#include <algorithm>

namespace zarnu {

// Held by unique_ptr, so that a node keeps its address when the vector around it grows; the
// indexes given to views point at it.
struct FolderTreeModel::Node {
    std::string path;
    std::string name;
    FolderPlace::Kind kind = FolderPlace::Kind::Root;
    // Not owning; null for a place at the top, which is how IconOf tells places from ordinary
    // folders.
    Node* parent = nullptr;
    // The position in the parent's children, or in places_, kept so that an index can be made
    // without a search.
    int row = 0;
    bool listed = false;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

std::string ChildPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Whether path is folder or lies below it.
bool IsWithin(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    // The prefix must end at a slash: "/media/usb2" starts with "/media/usb" but has '2' next, so
    // it does not lie within it.
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

FolderTreeModel::FolderTreeModel(std::vector<FolderPlace> places, QObject* parent)
    : QAbstractItemModel(parent), folderIcon_(QFileIconProvider().icon(QFileIconProvider::Folder)) {
    for (FolderPlace& place : places) {
        auto node = std::make_unique<Node>();
        node->path = std::move(place.path);
        node->name = std::move(place.name);
        node->kind = place.kind;
        node->row = static_cast<int>(places_.size());
        places_.push_back(std::move(node));
    }
}

// Defaulted here, where Node is complete: destroying the nodes that places_ owns needs its
// definition.
FolderTreeModel::~FolderTreeModel() = default;

FolderTreeModel::Node* FolderTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex FolderTreeModel::IndexOfNode(const Node* node) const {
    return node ? createIndex(node->row, 0, const_cast<Node*>(node)) : QModelIndex();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    const Node* node = NodeOf(parent);
    // An invalid parent index stands for the root above the places, as is usual in Qt's models.
    const auto& rows = node ? node->children : places_;
    if (row >= static_cast<int>(rows.size()))
        return {};
    return IndexOfNode(rows[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    const Node* node = NodeOf(child);
    return node ? IndexOfNode(node->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    return static_cast<int>(node ? node->children.size() : places_.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QIcon FolderTreeModel::IconOf(const Node& node) const {
    if (node.parent != nullptr)
        return folderIcon_;
    switch (node.kind) {
    case FolderPlace::Kind::Home:
        return QIcon::fromTheme(QStringLiteral("user-home"), folderIcon_);
    case FolderPlace::Kind::Music:
        return QIcon::fromTheme(QStringLiteral("folder-music"), folderIcon_);
    case FolderPlace::Kind::Media:
        return QIcon::fromTheme(QStringLiteral("drive-removable-media"), folderIcon_);
    case FolderPlace::Kind::Root:
        break;
    }
    return QIcon::fromTheme(QStringLiteral("drive-harddisk"),
                            QFileIconProvider().icon(QFileIconProvider::Drive));
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = NodeOf(index);
    if (node == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(node->name);
    case Qt::ToolTipRole:
        return QString::fromStdString(node->path);
    case Qt::DecorationRole:
        return IconOf(*node);
    default:
        return {};
    }
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    // A folder not opened yet may hold folders; opening it tells.
    return node == nullptr || !node->listed || !node->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    // The places are there from the constructor on, so the root has nothing to fetch.
    return node != nullptr && !node->listed;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent) {
    if (Node* node = NodeOf(parent); node != nullptr && !node->listed)
        List(*node);
}

void FolderTreeModel::List(Node& node) {
    // Set before the rows go in: a view that answers the insert signals by calling fetchMore again
    // then finds the folder listed and does not start a second listing.
    node.listed = true;
    AddNewFolders(node);
    if (node.children.empty()) {
        // The view asked before, and learns now that there is nothing to open.
        const QModelIndex index = IndexOfNode(&node);
        emit dataChanged(index, index);
    }
}

void FolderTreeModel::AddNewFolders(Node& node) {
    std::vector<std::string> added;
    for (const std::string& name : SubfolderNames(node.path)) {
        const auto named = [&](const std::unique_ptr<Node>& child) { return child->name == name; };
        if (std::none_of(node.children.begin(), node.children.end(), named))
            added.push_back(name);
    }
    if (added.empty())
        return;
    // At the end: the rows already shown keep their places and their subtrees.
    const int first = static_cast<int>(node.children.size());
    // The last row is inclusive: with three rows shown and two added the range is 3 to 4. An empty
    // addition has returned above, as its range would end before it starts.
    beginInsertRows(IndexOfNode(&node), first, first + static_cast<int>(added.size()) - 1);
    for (const std::string& name : added) {
        auto child = std::make_unique<Node>();
        child->path = ChildPath(node.path, name);
        child->name = name;
        child->parent = &node;
        child->row = static_cast<int>(node.children.size());
        node.children.push_back(std::move(child));
    }
    endInsertRows();
}

std::string FolderTreeModel::FilePath(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    return node ? node->path : std::string();
}

QModelIndex FolderTreeModel::IndexOf(const std::string& path) {
    Node* node = nullptr;
    // The longest place that holds the path wins, so a folder below the home place is reached
    // through that place and not through "/".
    for (const auto& place : places_) {
        if (IsWithin(path, place->path) && (!node || place->path.size() > node->path.size()))
            node = place.get();
    }
    // Goes down one level a round, listing folders on the way. From "/home" towards
    // "/home/music/rock", start is 6 and the next slash is at 11, which gives "music"; in the next
    // round no slash follows, and substr takes the rest, "rock". A name that is not found sets
    // node to null, which ends the loop and yields an invalid index.
    while (node != nullptr && node->path != path) {
        std::size_t start = node->path == "/" ? 1 : node->path.size() + 1;
        const std::string name = path.substr(start, path.find('/', start) - start);
        if (!node->listed)
            List(*node);
        const auto named = [&](const std::unique_ptr<Node>& child) { return child->name == name; };
        auto child = std::find_if(node->children.begin(), node->children.end(), named);
        if (child == node->children.end()) {
            // Made after this folder was listed.
            AddNewFolders(*node);
            child = std::find_if(node->children.begin(), node->children.end(), named);
        }
        node = child == node->children.end() ? nullptr : child->get();
    }
    return IndexOfNode(node);
}

} // namespace zarnu
