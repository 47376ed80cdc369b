#pragma once

#include "library/PathIndex.h"
#include "library/PlaylistItem.h"
#include "library/Random.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zarnu {

struct TPlaylistStats {
    std::int32_t Titles = 0;
    std::int64_t TotalLength = 0; // whole seconds, rounded half up
    std::int64_t TotalSize = 0;
    std::int64_t TotalPlays = 0; // sums of 32-bit fields: 64 bits never overflow
    std::int64_t TotalVotes = 0;
    std::int32_t PositiveCount = 0;
    std::int32_t NeutralCount = 0;
    std::int32_t NegativeCount = 0;
    std::int32_t UnratedCount = 0;
};

// The title library: records in insertion order with a path index threaded
// through their Left/Right links (an unbalanced binary search tree rooted at
// position 0, compared byte by byte).
class TPlaylist {
  public:
    TPlaylist();                           // Create: empty, room for 128 titles
    TPlaylist(TPlaylist&& other) noexcept; // CreateCopy: takes the other's titles over
    TPlaylist& operator=(TPlaylist&& other) noexcept;
    TPlaylist(const TPlaylist&) = delete;
    TPlaylist& operator=(const TPlaylist&) = delete;
    ~TPlaylist();
    // A copy of every title and dormant title with the same index and room;
    // made only on purpose, as by the rebuild, which needs the library it
    // replaces whole until the new one is complete.
    TPlaylist Duplicate() const;

    std::int32_t Count() const;
    TPlaylistItem* GetItem(std::int32_t pos); // nullptr outside 0 .. Count-1
    const TPlaylistItem* GetItem(std::int32_t pos) const;
    // Appends a default slot that stays outside the path index (as in the
    // tree, which no link leads to it); AddItem or RebuildPathIndex index titles.
    std::int32_t NewItem();
    std::int32_t AddItem(const TPlaylistItem& r);        // find-or-insert by FileName
    std::int32_t AddItem(TPlaylistItem&& r);             // the same, taking r's texts when inserted
    std::int32_t FindItem(const TPlaylistItem& r) const; // -1 when absent
    std::int32_t FindItem(std::string_view fileName) const;
    // Whether FindItem finds the title at pos by its path: false for a path
    // an earlier title has, and for a slot of NewItem.
    bool Indexed(std::int32_t pos) const { return pathIndex_.Holds(pos); }
    void Clear(); // the dormant titles too

    // A number that changes whenever titles come, go or get another Title
    // through SetTitle, unique across all libraries of the process: what is
    // derived from the titles (the search's folded titles) is known to be
    // current while it carries the same number.
    std::uint64_t TitlesStamp() const { return titlesStamp_; }
    // Gives the title at pos another Title (nothing outside 0 .. Count-1).
    void SetTitle(std::int32_t pos, std::string title);

    // Dormant titles: records kept aside, unchanged, while the folder they lie
    // in is unavailable (a drive not mounted). They are not titles of the
    // library (not counted, found, listed or drawn), but SaveToFile writes
    // them after the titles, so their votes live on until the folder is back.
    void AddDormant(TPlaylistItem r);
    std::int32_t DormantCount() const;
    const TPlaylistItem* Dormant(std::int32_t i) const; // nullptr outside 0 .. DormantCount-1
    // Makes the dormant titles ordinary ones, added with AddItem in their
    // order: the library then holds what loading its saved file would give.
    void ReviveDormant();
    // Removes the dormant titles and gives them to the caller, in their order.
    std::vector<TPlaylistItem> TakeDormant();

    std::int64_t TotalSeconds() const;
    void GetStatistics(TPlaylistStats& s) const;

    // Draws one number (none when empty) and picks the first title whose
    // running sum of ItemWeight reaches number * total weight.
    TPlaylistItem* ChooseRandom(); // draws from ProgramRandom()
    TPlaylistItem* ChooseRandom(RandomSource& random);
    // The same draw with the titles flagged in `excluded` (by position) weighing
    // nothing and never chosen; nullptr when every title is excluded.
    TPlaylistItem* ChooseRandom(RandomSource& random, const std::vector<bool>& excluded);

    // Writes the library atomically, the dormant titles after the others;
    // throws std::system_error on a write error. A file in a folder that may
    // not be written is written in place when the file itself may be, its
    // new content kept whole in the safety copy first (SafetyCopy.h); a file
    // that is not writable, exists but cannot be read, or cannot be created
    // means nothing is saved.
    void SaveToFile(const std::string& fileName) const;
    // Replaces the content with the file's titles; silently keeps it when the
    // file is absent or shorter than 4 bytes, and keeps it too, with
    // LoadRefused saying why, when the file exists but cannot be opened for
    // reading or is no regular file (a read-only file is read). Every entry
    // of the file becomes a title, the dormant ones of the library that wrote
    // it included. Damaged data is read up to the damage: every complete
    // entry stays; links that do not form the tree the array order makes are
    // rebuilt as RebuildPathIndex does. A file that is empty or damaged gives
    // way to its safety copy when that is whole and holds no fewer titles.
    // Throws std::system_error when reading an opened file fails.
    void LoadFromFile(const std::string& fileName);
    // Why the last LoadFromFile could not read a file that is there; no
    // error when it read one or there was none. Such a file is not to be
    // written: the votes in it would be lost.
    std::error_code LoadRefused() const { return loadRefused_; }
    // The last LoadFromFile took the safety copy in place of a cut file.
    bool LoadedSafetyCopy() const { return loadedSafetyCopy_; }

    // The library file's bytes, as SaveToFile writes them: the titles, then
    // the dormant titles, with the path index that AddItem would build
    // inserting all of them in that order. So a dormant path that an earlier
    // entry has is left out, and a title's stored Left/Right may lead to a
    // dormant entry where its own links end.
    std::string SaveToData() const;
    // What SaveToFile does with those bytes, for a writer that assembled
    // them earlier (the background save); false when nothing was saved.
    // copyFailure, when given, tells why the safety copy before a write in
    // place could not be made (the file was written all the same).
    static bool SaveDataToFile(const std::string& fileName, std::string_view data,
                               std::error_code* copyFailure = nullptr);
    // What LoadFromFile does with the bytes it read: nothing for fewer than
    // 4 bytes, else the content (dormant titles included) is replaced by the
    // complete entries.
    void LoadFromData(std::string_view data);
    // The last load met damage: 1 to 3 bytes only, a count word that does not
    // match the entries, data that ends inside an entry, or links that are
    // not the tree of the titles' order. Its file is worth keeping before
    // it is overwritten (also when the safety copy was taken in its place).
    bool LoadDamaged() const { return loadDamaged_; }

    // Rebuilds every Left/Right link and the lookup index as AddItem would
    // have built them inserting the titles in array order. A title whose path
    // an earlier title already has stays outside the tree (links -1).
    void RebuildPathIndex();

    // The room of the array: 128 at first, Count + 128 whenever an addition
    // exceeds it, exactly the stored count after loading. Pointers from
    // GetItem stay valid while the room does not change.
    std::size_t Capacity() const;
    // Makes the array hold count titles without moving; the room is unchanged.
    void ReserveStorage(std::size_t count);
    // Heap bytes held by the arrays and the index (strings' own heap excluded).
    std::size_t MemoryBytes() const;

  private:
    void Grow();
    void Adopt(std::vector<TPlaylistItem>&& records);
    bool LinksFormInsertionTree(std::vector<std::int32_t>& inOrder) const;
    void TakeSafetyCopy(const std::string& fileName);
    void Restamp();

    std::vector<TPlaylistItem> items_; // size() is Count
    std::vector<TPlaylistItem> dormant_;
    std::size_t room_ = 128;
    PathIndex pathIndex_;
    bool loadDamaged_ = false;
    std::error_code loadRefused_;
    bool loadedSafetyCopy_ = false;
    std::uint64_t titlesStamp_ = 0;
};

} // namespace zarnu
