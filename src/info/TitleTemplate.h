#pragma once

#include <string>

namespace zarnu {

std::string GenreName(const std::string& text);
// An ID3v2 genre as stored: "(n)", "(n)Refinement" and "n" give the name of
// code n (255 included), "(RX)" and "(CR)", or "RX" and "CR" bare, Remix and
// Cover; any other text is taken as GenreName takes it.
std::string Id3v2GenreName(const std::string& stored);
// Fills a title template (the setting TitleTemplate) with the seven tag values.
std::string ApplyTitleTemplate(const std::string& titleTemplate, const std::string& artist,
                               const std::string& title, const std::string& album,
                               const std::string& track, const std::string& year,
                               const std::string& genre, const std::string& comment);

} // namespace zarnu
