#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zarnu {

// The order that the exchange procedure (for i, for j > i: swap entries i and
// j when entry i compares greater) gives for the positions 0 .. n-1, computed
// in O(n log n). `classes` lists the tie classes in ascending order, each
// with its positions in ascending order, every position 0 .. n-1 once.
//
// Equal entries are never swapped with each other, but a smaller one passing
// through reorders them: walking the entries that compare less than or equal
// to a class K in their starting order, K's final order is a queue to which
// each entry of K is appended when met and whose front moves to its back for
// each smaller entry met while it is not empty.
std::vector<std::int32_t> ExchangeOrder(std::span<const std::span<const std::int32_t>> classes,
                                        std::size_t n);

} // namespace zarnu
