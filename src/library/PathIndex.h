#pragma once

#include "library/PlaylistItem.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zarnu {

// A balanced search tree over library positions, ordered by the records'
// FileName. It answers lookups in O(log n) whatever the order of insertion,
// while the records' own Left/Right links keep the shape of the unbalanced
// tree that the library file stores. Keys are read from the records on every
// comparison, so nothing points into a record's strings.
class PathIndex {
  public:
    // The outcome of a descent: the position holding the key, or the
    // positions of its in-order neighbours (-1 for none) and the way down.
    struct Probe {
        std::int32_t found = -1;
        std::int32_t predecessor = -1;
        std::int32_t successor = -1;
        std::int32_t depth = 0;
        std::array<std::int32_t, 64> path{}; // an AVL tree of 2^31 nodes is < 46 deep
        std::uint64_t wentRight = 0;         // bit k: the way went right at path[k]
    };

    void Clear();
    // Adds room for one more position, outside the tree.
    void Append();
    void Reserve(std::size_t positions) { nodes_.reserve(positions); }
    std::size_t Size() const { return nodes_.size(); }
    // Whether the position is in the tree (not a doubled path, not a bare slot).
    bool Holds(std::int32_t position) const {
        return position >= 0 && static_cast<std::size_t>(position) < nodes_.size() &&
               nodes_[static_cast<std::size_t>(position)].height > 0;
    }
    std::size_t MemoryBytes() const { return nodes_.capacity() * sizeof(Node); }

    Probe Find(std::span<const TPlaylistItem> records, std::string_view key) const;
    // The same, with the key of a position given by keyOf(position), for
    // positions whose records do not lie in one array.
    template <class KeyOf> Probe FindBy(const KeyOf& keyOf, std::string_view key) const;
    // Puts position into the tree where probe (a failed Find for its key) ended.
    void Attach(const Probe& probe, std::int32_t position);
    // Replaces the tree by one over `sorted`, positions in ascending key order.
    void Build(std::span<const std::int32_t> sorted);

  private:
    struct Node {
        std::int32_t left = -1;
        std::int32_t right = -1;
        std::int32_t height = 0; // 0: the position is not in the tree
    };

    std::int32_t Height(std::int32_t node) const { return node < 0 ? 0 : nodes_[node].height; }
    void Update(std::int32_t node);
    std::int32_t RotateLeft(std::int32_t node);
    std::int32_t RotateRight(std::int32_t node);
    std::int32_t Rebalance(std::int32_t node);
    std::int32_t BuildRange(std::span<const std::int32_t> sorted);

    std::vector<Node> nodes_; // one per library position
    std::int32_t root_ = -1;
};

template <class KeyOf>
PathIndex::Probe PathIndex::FindBy(const KeyOf& keyOf, std::string_view key) const {
    Probe probe;
    std::int32_t node = root_;
    while (node >= 0) {
        const int order = key.compare(keyOf(node));
        if (order == 0) {
            probe.found = node;
            return probe;
        }
        probe.path[probe.depth] = node;
        if (order > 0) {
            probe.wentRight |= std::uint64_t{1} << probe.depth;
            probe.predecessor = node;
            node = nodes_[node].right;
        } else {
            probe.successor = node;
            node = nodes_[node].left;
        }
        ++probe.depth;
    }
    return probe;
}

} // namespace zarnu
