#include "library/ExchangeOrder.h"

namespace zarnu {

namespace {

// Counts of marked slots with prefix sums and search by rank.
class Fenwick {
  public:
    explicit Fenwick(std::size_t size) : tree_(size + 1, 0) {}

    void Add(std::size_t slot, std::int32_t delta) {
        for (std::size_t i = slot + 1; i < tree_.size(); i += i & (~i + 1))
            tree_[i] += delta;
    }
    // Marked slots below `slot`.
    std::int64_t Before(std::size_t slot) const {
        std::int64_t sum = 0;
        for (std::size_t i = slot; i > 0; i -= i & (~i + 1))
            sum += tree_[i];
        return sum;
    }
    // The slot of the marked one with `rank` marked slots before it.
    std::size_t Find(std::int64_t rank) const {
        std::size_t at = 0;
        std::size_t step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
        for (; step > 0; step /= 2) {
            if (at + step < tree_.size() && tree_[at + step] <= rank) {
                at += step;
                rank -= tree_[at];
            }
        }
        return at;
    }
    void MarkAll() {
        for (std::size_t i = 1; i < tree_.size(); ++i)
            tree_[i] = static_cast<std::int32_t>(i & (~i + 1));
    }

  private:
    std::vector<std::int32_t> tree_;
};

// Appends one class's final order to out. smaller marks the positions of all
// classes before it.
void PlaceClass(std::span<const std::int32_t> members, const Fenwick& smaller,
                std::int64_t smallerTotal, std::vector<std::int32_t>& out) {
    const std::size_t m = members.size();
    if (m == 1) {
        out.push_back(members[0]);
        return;
    }
    // The queue as a cyclic list with a front index: appending inserts just
    // before the front, k moves of the front rotate it by k mod its length.
    std::vector<std::int32_t> insertAt(m);
    std::size_t front = 0;
    for (std::size_t k = 0; k < m; ++k) {
        insertAt[k] = static_cast<std::int32_t>(front);
        if (k > 0)
            ++front; // the old front moved one place up
        const std::int64_t below = smaller.Before(static_cast<std::size_t>(members[k]));
        const std::int64_t until =
            k + 1 < m ? smaller.Before(static_cast<std::size_t>(members[k + 1])) : smallerTotal;
        front = static_cast<std::size_t>((static_cast<std::int64_t>(front) + (until - below)) %
                                         static_cast<std::int64_t>(k + 1));
    }
    // Where each insertion ends up: replayed backwards, the k-th inserted
    // takes the free slot of rank insertAt[k].
    std::vector<std::int32_t> list(m);
    Fenwick free(m);
    free.MarkAll();
    for (std::size_t k = m; k-- > 0;) {
        const std::size_t slot = free.Find(insertAt[k]);
        list[slot] = members[k];
        free.Add(slot, -1);
    }
    for (std::size_t i = 0; i < m; ++i)
        out.push_back(list[(front + i) % m]);
}

} // namespace

std::vector<std::int32_t> ExchangeOrder(std::span<const std::span<const std::int32_t>> classes,
                                        std::size_t n) {
    std::vector<std::int32_t> out;
    out.reserve(n);
    Fenwick smaller(n);
    std::int64_t smallerTotal = 0;
    for (const auto& members : classes) {
        PlaceClass(members, smaller, smallerTotal, out);
        for (const std::int32_t p : members)
            smaller.Add(static_cast<std::size_t>(p), 1);
        smallerTotal += static_cast<std::int64_t>(members.size());
    }
    return out;
}

} // namespace zarnu
