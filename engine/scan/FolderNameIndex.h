#pragma once
// One listing per folder for the name pass: a scan probes thousands of definition names in every
// folder of its list, and asking the file system once per probe costs far more than listing each
// folder once and looking the names up without regard to case. All listings go into one table of
// names, so a name is looked up once for every folder (KindsOf) and each probe then reads one
// byte: a probe builds no string, takes no lock and allocates nothing. With the probed names
// expected first, a listing keeps those alone, whatever the size of the folder.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/processes/LargeBlocks.h"

class FolderNameIndex {
    // The names' texts: filled in one go for tens of thousands of names, in large blocks.
    using Text = std::basic_string<char, std::char_traits<char>, win::LargeBlockAllocator<char>>;

public:
    // What a listing holds under a name. None: nothing; Ambiguous: ask the file system.
    enum class Kind : std::uint8_t { None, File, Folder, Other, Ambiguous };

    // One name, prepared once for probing it in many folders.
    struct Name {
        explicit Name(std::string_view sName);
        // Its upper case in the caller's room, which a pass keeps from one name to the next.
        Name(std::string_view sName, std::string& upperRoom);
        Name(const Name&) = delete;
        Name& operator=(const Name&) = delete;

    private:
        std::string own_;  // the upper case of a name without a room of the caller's

    public:
        std::string_view sName;
        std::string_view sUpper;
        std::uint32_t hash;
        bool bAsk;  // the path mapping treats it specially: ask the file system
    };

    // The number of the folder's listing, made at its first use.
    std::uint32_t ListingOf(const std::string& sFolder);
    std::uint32_t ListingCount() const { return static_cast<std::uint32_t>(usable_.size()); }
    // False: the folder could not be listed and every probe in it goes to the file system.
    bool Usable(std::uint32_t listing) const { return usable_[listing] != 0; }

    // From the first call on, listings keep the expected names alone: a folder of many files then
    // costs the few of its names the pass probes. A name expected only after a folder was listed
    // that way is left to the file system there (Ambiguous).
    void Expect(const Name& name) { ExpectSlot(name); }
    // Names to expect together, staged in the order a pass will probe them: their upper case and
    // hash, made once.
    class Staged {
    public:
        // Room for `names` names of `bytes` in all, at most: a bound taken whole costs only the
        // pages written, where growing would copy and touch fresh ones.
        void Reserve(std::size_t names, std::size_t bytes);
        void Add(std::string_view sName);
        std::size_t size() const { return hashes_.size(); }
        // The hashes by position, as Name makes them.
        const std::vector<std::uint32_t>& Hashes() const { return hashes_; }

    private:
        friend class FolderNameIndex;
        Text upper_;                        // the upper cases one after another
        std::vector<std::uint32_t> ends_;   // where each ends in upper_
        std::vector<std::uint32_t> hashes_;
        std::vector<bool> ask_;             // the file system answers for it (Name::bAsk)
    };
    // Expect for every staged name. They go into the table in the order of their slots, not in the
    // order staged: a table of megabytes filled at random would wait on memory at every name.
    // The index takes the staged texts over.
    void Expect(Staged&& staged, const std::function<void()>& step = {});
    // Room for `names` more names of `bytes` in all, so that expecting them takes no more memory
    // than they need. A new table of names is filled a large page at a time, each page cleared by
    // the system at its first touch; `step`, when given, is called after each: a caller on a
    // window's thread lets its loop run there.
    void Reserve(std::size_t names, std::size_t bytes, const std::function<void()>& step = {});

    // Adds a name to a listing (upper case, not empty); once names are expected, only an expected one.
    void Add(std::uint32_t listing, std::string_view upperName, Kind kind);
    // The name's kind in every listing made so far, by listing number.
    void KindsOf(const Name& name, std::vector<Kind>& kinds) const;
    // Expect, then KindsOf, with one look-up of the name.
    void ExpectKindsOf(const Name& name, std::vector<Kind>& kinds);
    // ExpectKindsOf for the name staged at `position` of the last batch, when `name` is that name
    // (false otherwise, and nothing is done): the pass probing names in their staged order looks
    // each up without a search of the table.
    bool StagedKindsOf(std::size_t position, const Name& name, std::vector<Kind>& kinds) const;
    // The name's kind in one listing.
    Kind KindIn(const Name& name, std::uint32_t listing) const;

    // Answer as FSO's FileExists / FolderExists would for `sFolder` + "\" + the name, given the
    // name's kind in the folder's listing. Inline: the name pass asks it a million times a scan,
    // and the listing answers nearly all of them.
    bool Exists(std::uint32_t listing, const std::string& sFolder, const Name& name, Kind kind, bool bFolder) const {
        if (name.bAsk || usable_[listing] == 0 || kind == Kind::Ambiguous) return Ask(sFolder, name, bFolder);
        return kind == (bFolder ? Kind::Folder : Kind::File);
    }
    bool FileExists(const std::string& sFolder, const std::string& sName);
    bool FolderExists(const std::string& sFolder, const std::string& sName);
    // Answer as FSO's FileExists / FolderExists would for a full path, from the listings of the
    // folders above it: a path under a folder that is not there costs a look-up, not a walk of
    // the file system. Only for an index that expects no names (it keeps every name it lists).
    bool PathExists(const std::string& sPath, bool bFolder);

    static std::uint32_t Hash(std::string_view upperName);

private:
    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;  // 0: empty slot (names are never empty)
        std::uint32_t head = kNoEntry;  // the name's latest entry
    };
    struct Entry {
        std::uint32_t listing;
        std::uint32_t next;  // the entry of an earlier listing, or kNoEntry
        Kind kind;
    };
    // Add, with the name's hash at hand.
    void Add(std::uint32_t listing, std::uint32_t hash, std::string_view upperName, Kind kind);
    // The file system's answer for `sFolder` + "\" + the name.
    static bool Ask(const std::string& sFolder, const Name& name, bool bFolder);
    const Slot* Locate(std::uint32_t hash, std::string_view upperName) const;
    Slot* Locate(std::uint32_t hash, std::string_view upperName);
    void Grow();
    void Rehash(std::size_t size, const std::function<void()>& step = {});
    Slot& Insert(std::uint32_t hash, std::string_view upperName);
    // Insert, for a name whose text texts_ holds already at `offset`.
    Slot& InsertHeld(std::uint32_t hash, std::uint32_t offset, std::uint32_t length);
    // Whether `listing` kept the name of `slot` (null or empty: a name never met).
    bool Kept(const Slot* slot, std::uint32_t listing) const;
    void KindsOf(const Slot* slot, std::vector<Kind>& kinds) const;
    // Expect; the name's slot (null or empty: not kept).
    const Slot* ExpectSlot(const Name& name);
    // What the listings say is at `sPath` (None also when a folder above it is not there);
    // Ambiguous when the file system must answer.
    Kind KindAt(std::string_view sPath);
    Kind KindIn(const Slot* slot, std::uint32_t listing) const;

    // Folder paths as given, looked up by a piece of a path without a copy.
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    template <class Value>
    using ByPath = std::unordered_map<std::string, Value, PathHash, std::equal_to<>>;

    ByPath<std::uint32_t> listings_;
    std::vector<std::uint8_t> usable_;  // a byte each: read at every probe
    // Filled in one go for tens of thousands of names: large blocks.
    template <class T>
    using Table = std::vector<T, win::LargeBlockAllocator<T>>;
    Text texts_;  // the upper-case names
    Table<Slot> slots_;  // power-of-two size, at most three quarters full
    std::size_t names_ = 0;
    Table<Entry> entries_;
    std::uint32_t expectedFrom_ = kNoEntry;  // the first listing that kept expected names alone
    // The last batch staged, by position: each name's slot (kNoEntry: none kept) and end in texts_
    // (after stagedBase_). Slots move when the table grows: they are then dropped.
    std::vector<std::uint32_t> stagedSlots_, stagedEnds_;
    std::size_t stagedBase_ = 0;
    // A bit a slot: whether any listing has an entry under its name. Most names of the
    // definitions are in no folder, and this answers them without reading their slot.
    std::vector<std::uint64_t> withEntries_;
    void MarkEntries(const Slot* slot) {
        const auto at = static_cast<std::size_t>(slot - slots_.data());
        withEntries_[at / 64] |= std::uint64_t{1} << (at % 64);
    }
    // Names expected only after that (by their place in texts_): the first listing keeping each.
    std::unordered_map<std::uint32_t, std::uint32_t> expectedLate_;
    struct FolderSeen {
        Kind kind;
        std::uint32_t listing;  // kNoEntry until a path under it is looked up
    };
    ByPath<FolderSeen> folderKinds_;  // KindAt of the folders met by PathExists, and their listings
    std::string upper_;         // the upper-case name KindAt looks up
};
