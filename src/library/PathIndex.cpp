/*
 * Keeps an AVL tree over library positions, linked by indices into nodes_, so growing the vector
 * breaks no link. A position first gets its slot through Append; then Find descends by FileName
 * and records the way down, and Attach climbs the same way back up, rebalancing as it goes. The
 * tree must not change between those two calls, or the probe no longer fits it. Build sets up a
 * whole tree at once.
 */
#include "library/PathIndex.h"

#include <algorithm>

namespace zarnu {

void PathIndex::Clear() {
    nodes_.clear();
    root_ = -1;
}

void PathIndex::Append() {
    nodes_.emplace_back();
}

PathIndex::Probe PathIndex::Find(std::span<const TPlaylistItem> records,
                                 std::string_view key) const {
    return FindBy(
        [records](std::int32_t node) -> std::string_view { return records[node].FileName; }, key);
}

void PathIndex::Update(std::int32_t node) {
    Node& n = nodes_[node];
    n.height = 1 + std::max(Height(n.left), Height(n.right));
}

std::int32_t PathIndex::RotateLeft(std::int32_t node) {
    const std::int32_t top = nodes_[node].right;
    nodes_[node].right = nodes_[top].left;
    nodes_[top].left = node;
    // node now lies below top, so its height must be renewed first.
    Update(node);
    Update(top);
    return top;
}

std::int32_t PathIndex::RotateRight(std::int32_t node) {
    const std::int32_t top = nodes_[node].left;
    nodes_[node].left = nodes_[top].right;
    nodes_[top].right = node;
    Update(node);
    Update(top);
    return top;
}

std::int32_t PathIndex::Rebalance(std::int32_t node) {
    Update(node);
    Node& n = nodes_[node];
    const std::int32_t balance = Height(n.left) - Height(n.right);
    if (balance > 1) {
        // A left child leaning right needs two rotations: with 3 over 1 over 2, turning 1 left and
        // then 3 right puts 2 on top.
        if (Height(nodes_[n.left].left) < Height(nodes_[n.left].right))
            n.left = RotateLeft(n.left);
        return RotateRight(node);
    }
    if (balance < -1) {
        if (Height(nodes_[n.right].right) < Height(nodes_[n.right].left))
            n.right = RotateRight(n.right);
        return RotateLeft(node);
    }
    return node;
}

void PathIndex::Attach(const Probe& probe, std::int32_t position) {
    nodes_[position] = Node{-1, -1, 1};
    std::int32_t child = position;
    for (std::int32_t k = probe.depth - 1; k >= 0; --k) {
        const std::int32_t node = probe.path[k];
        if (probe.wentRight >> k & 1)
            nodes_[node].right = child;
        else
            nodes_[node].left = child;
        child = Rebalance(node);
    }
    root_ = child;
}

std::int32_t PathIndex::BuildRange(std::span<const std::int32_t> sorted) {
    if (sorted.empty())
        return -1;
    // The halves differ by at most one position, so no rotation is needed.
    const std::size_t middle = sorted.size() / 2;
    const std::int32_t node = sorted[middle];
    nodes_[node].left = BuildRange(sorted.first(middle));
    nodes_[node].right = BuildRange(sorted.subspan(middle + 1));
    Update(node);
    return node;
}

void PathIndex::Build(std::span<const std::int32_t> sorted) {
    // Height 0 takes every position out of the tree, including those that sorted leaves out.
    for (Node& n : nodes_)
        n = Node{};
    root_ = BuildRange(sorted);
}

} // namespace zarnu
