#pragma once

#include <string>

namespace zarnu {

std::string GenreName(const std::string& text);
// Fills TitleTemplate (the global setting) with the seven tag values.
std::string ApplyTitleTemplate(const std::string& artist, const std::string& title,
                               const std::string& album, const std::string& track,
                               const std::string& year, const std::string& genre,
                               const std::string& comment);

} // namespace zarnu
