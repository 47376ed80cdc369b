#pragma once

#include <cstdint>

namespace zarnu {

// The number of the rules by which the readers turn a file into a title and a
// length. Raise it with every change to the readers that changes a title or a
// length they give: the next rebuild then reads every file again, where it
// otherwise keeps the records of files that did not change. 0 and 1 stay
// unused (0 marks a library that must be read again).
inline constexpr std::int32_t kTitleReaderVersion = 4;

} // namespace zarnu
