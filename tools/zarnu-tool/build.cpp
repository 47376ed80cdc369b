// zarnu-tool build: a library file from a JSON list of titles.
#include "Command.h"
#include "ToolSupport.h"

#include "common/LoadSave.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace zarnu::tool {
namespace {

using nlohmann::json;

// Items are counted from 0, as in the JSON array: a bad title in the first one is reported as item
// 0: "title".
std::string Where(std::size_t i, const char* key) {
    return "item " + std::to_string(i) + ": \"" + key + "\"";
}

// The fallback is only for an absent key; null, 1.5 or "3" are refused.
std::int32_t Number(const json& item, std::size_t i, const char* key, std::int32_t fallback) {
    const auto it = item.find(key);
    if (it == item.end())
        return fallback;
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    // Unsigned values need their own test. Read as a signed 64-bit number, 18446744073709551615
    // would turn into -1 and pass the range check. With the split it is compared as it is and
    // refused.
    const bool fits = it->is_number_unsigned() ? it->get<std::uint64_t>() <= std::uint64_t{high}
                      : it->is_number_integer()
                          ? it->get<std::int64_t>() >= low && it->get<std::int64_t>() <= high
                          : false;
    if (!fits)
        throw std::runtime_error(Where(i, key) + " must be a 32-bit integer");
    return static_cast<std::int32_t>(it->get<std::int64_t>());
}

// An optional text that is absent becomes empty, but one that is there must be a string, so null
// is refused. With required set, an empty string is refused as well.
std::string Text(const json& item, std::size_t i, const char* key, bool required) {
    const auto it = item.find(key);
    if (it == item.end()) {
        if (required)
            throw std::runtime_error(Where(i, key) + " is missing");
        return {};
    }
    if (!it->is_string())
        throw std::runtime_error(Where(i, key) + " must be a string");
    std::string s = it->get<std::string>();
    // The library file ends its strings with a zero byte; one inside would
    // misalign every entry after it.
    if (s.find('\0') != std::string::npos)
        throw std::runtime_error(Where(i, key) + " must not contain a zero character");
    if (required && s.empty())
        throw std::runtime_error(Where(i, key) + " must not be empty");
    return s;
}

// Every item is read and checked before the lock is taken, so bad input throws while the library
// file is still untouched. An existing library is not loaded or merged: the new list replaces it.
int Build(const std::vector<std::string>& args) {
    ExpectArgs(args, 1, 2, "build JSON [DATEI]");
    const std::string fileName = args.size() == 2 ? args[1] : LibraryFileName;

    json input;
    try {
        input = json::parse(ReadInputFile(args[0]));
    } catch (const json::exception& e) {
        throw std::runtime_error("bad JSON in " + args[0] + ": " + e.what());
    }
    // contains() must come before the index, which would insert a null "items" into the object if
    // it were absent.
    if (!input.is_object() || !input.contains("items") || !input["items"].is_array())
        throw std::runtime_error(args[0] + ": expected an object {\"items\": [...]}");

    TPlaylist list;
    const json& items = input["items"];
    for (std::size_t i = 0; i < items.size(); ++i) {
        const json& item = items[i];
        if (!item.is_object())
            throw std::runtime_error("item " + std::to_string(i) + " must be an object");
        TPlaylistItem r;
        InitItem(r);
        r.FileName = Text(item, i, "fileName", true);
        r.FileTime = Number(item, i, "fileTime", 0);
        r.FileSize = Number(item, i, "fileSize", 0);
        r.Title = Text(item, i, "title", false);
        r.Length = Number(item, i, "length", 0);
        r.Rating = Number(item, i, "rating", NotRated);
        r.Plays = Number(item, i, "plays", 0);
        UpdateItemTexts(r);
        list.AddItem(r); // a path already present keeps its first record
    }
    // Has to be a named variable, so that the lock is held until SaveLibrary is done.
    const InstanceLock lock = LockLibrary(fileName);
    SaveLibrary(list, fileName);
    return 0;
}

const CommandRegistrar registrar(
    {"build",
     "build JSON [DATEI]           Bibliotheksdatei aus {\"items\": [...]}; JSON - ist die "
     "Standardeingabe",
     Build});

} // namespace
} // namespace zarnu::tool
