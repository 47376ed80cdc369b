#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarnu {

// The excluded folders, matched against a folder path as whole strings equal
// ignoring letter case by Unicode case folding. Nothing else is normalised: a
// trailing "/" or a doubled one still makes two paths differ. Texts that are
// not valid UTF-8 fall back to folding the ASCII letters only.
class FolderExclusions {
  public:
    explicit FolderExclusions(const std::vector<std::string>& folders);

    bool Empty() const { return keys_.empty(); }
    bool Matches(std::string_view folder) const;

  private:
    std::vector<std::string> keys_; // folded, as UTF-8
};

// The case-folded form of a UTF-8 text (ASCII-only folding when not valid UTF-8).
std::string FoldCase(std::string_view text);
bool SameIgnoringCase(std::string_view a, std::string_view b);

} // namespace zarnu
