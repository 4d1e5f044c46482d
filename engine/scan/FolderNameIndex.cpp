#include "engine/scan/FolderNameIndex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/platform/EngineModuleState.h"
#include "os/files/FileAttributes.h"
#include "os/files/FindFiles.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace {

using Kind = FolderNameIndex::Kind;

// The characters of NeedsFileSystem, as a table read once a character: every name of the
// definitions is checked.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> special{};
    for (int c = 0; c < 32; ++c) special[static_cast<std::size_t>(c)] = true;
    for (const unsigned char c : std::string_view("~\\/:*?\"<>|")) special[c] = true;
    return special;
}();

// A name's upper case and hash, eight bytes at a time: a scan prepares every name of the
// definitions twice and looks up every name of the folders it lists. Upper-casing an upper-case
// text changes nothing, so a name and its upper case hash alike. `upper`, when given, receives the
// upper case.
std::uint32_t UpperAndHash(std::string_view text, char* upper) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
    // In each byte without its top bit, adding 0x1F sets the top bit from 'a' up and adding 0x05
    // from past 'z' up; no byte carries into the next.
    const auto upperWord = [](std::uint64_t word) {
        const std::uint64_t low = word & (0x7F * kOnes);
        const std::uint64_t letters = (low + 0x1F * kOnes) & ~(low + 0x05 * kOnes) & ~word & (0x80 * kOnes);
        return word - (letters >> 2);
    };
    std::uint64_t h = (text.size() + 1) * kMix;
    const auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * kMix;
        h ^= h >> 29;
    };
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        word = upperWord(word);
        if (upper != nullptr) {
            std::memcpy(upper, &word, 8);
            upper += 8;
        }
        mix(word);
    }
    if (n > 0) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        word = upperWord(word);
        if (upper != nullptr)
            for (std::size_t i = 0; i < n; ++i) upper[i] = static_cast<char>(word >> (8 * i));
        mix(word);
    }
    return static_cast<std::uint32_t>((h * kMix) >> 32);
}

// Whether the path mapping treats a name specially (a name of the definitions: Name::bAsk).
bool AsksFileSystem(std::string_view sName) {
    bool special = false;
    for (const char c : sName) special |= kSpecial[static_cast<unsigned char>(c)];
    return special || sName.empty() || sName.front() == '.' || sName.front() == ' ' || sName.back() == '.' ||
           sName.back() == ' ';
}

// Names the path mapping treats specially (separators, short-name forms, dots and blanks that
// Windows folds, wildcards, characters Windows forbids) are left to the file system.
bool NeedsFileSystem(std::string_view sName) {
    if (sName.empty()) return true;
    const char first = sName.front();
    const char last = sName.back();
    if (first == '.' || first == ' ' || last == '.' || last == ' ') return true;
    for (const unsigned char c : sName)
        if (kSpecial[c]) return true;
    return false;
}

// What FileExists and FolderExists would say of a listed entry. A link to a file, and an empty
// entry the listing's own look-up did not find to be a plain file (a host device or pipe, or one
// it could not look up), are left to the file system; a link to a folder is neither.
Kind KindOf(const win::WIN32_FIND_DATA& data) {
    const win::DWORD a = data.dwFileAttributes;
    const bool folder = (a & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((a & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) return folder ? Kind::Other : Kind::Ambiguous;
    if (folder) return Kind::Folder;
    if (data.bPlainFile) return Kind::File;
    return data.nFileSizeHigh == 0 && data.nFileSizeLow == 0 ? Kind::Ambiguous : Kind::File;
}

// Whether a folder that cannot be listed holds nothing at all for FileExists and FolderExists:
// nothing is there, not even through a link.
bool NothingThere(const std::string& sFolder) {
    if (win::GetFileAttributes(sFolder.c_str()) != win::INVALID_FILE_ATTRIBUTES) return false;
    const win::DWORD error = win::GetLastError();
    if (error != win::ERROR_FILE_NOT_FOUND && error != win::ERROR_PATH_NOT_FOUND) return false;
    return !FSO().FolderExists(sFolder) && !FSO().FileExists(sFolder);
}

}  // namespace

std::uint32_t FolderNameIndex::Hash(std::string_view upperName) { return UpperAndHash(upperName, nullptr); }

const FolderNameIndex::Slot* FolderNameIndex::Locate(std::uint32_t hash, std::string_view upperName) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.length == 0) return &slot;
        if (slot.hash == hash && slot.length == upperName.size() &&
            std::memcmp(texts_.data() + slot.offset, upperName.data(), upperName.size()) == 0)
            return &slot;
    }
}

FolderNameIndex::Slot* FolderNameIndex::Locate(std::uint32_t hash, std::string_view upperName) {
    return const_cast<Slot*>(static_cast<const FolderNameIndex*>(this)->Locate(hash, upperName));
}

void FolderNameIndex::Grow() { Rehash(slots_.empty() ? 1024 : slots_.size() * 2); }

void FolderNameIndex::Rehash(std::size_t size, const std::function<void()>& step) {
    Table<Slot> old;
    if (step) {
        constexpr std::size_t kPageSlots = (std::size_t{2} << 20) / sizeof(Slot);
        old.reserve(size);
        while (old.size() < size) {
            old.resize(std::min(size, old.size() + kPageSlots));
            step();
        }
    } else {
        old.resize(size);
    }
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    withEntries_.assign((slots_.size() + 63) / 64, 0);
    stagedSlots_.clear();
    for (const Slot& slot : old) {
        if (slot.length == 0) continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].length != 0) at = (at + 1) & mask;
        slots_[at] = slot;
        if (slot.head != kNoEntry) MarkEntries(&slots_[at]);
    }
}

FolderNameIndex::Slot& FolderNameIndex::InsertHeld(std::uint32_t hash, std::uint32_t offset, std::uint32_t length) {
    if ((names_ + 1) * 4 > slots_.size() * 3) Grow();
    Slot* slot = Locate(hash, std::string_view(texts_.data() + offset, length));
    if (slot->length == 0) {
        slot->hash = hash;
        slot->offset = offset;
        slot->length = length;
        ++names_;
    }
    return *slot;
}

FolderNameIndex::Slot& FolderNameIndex::Insert(std::uint32_t hash, std::string_view upperName) {
    if ((names_ + 1) * 4 > slots_.size() * 3) Grow();
    Slot* slot = Locate(hash, upperName);
    if (slot->length == 0) {
        slot->hash = hash;
        slot->offset = static_cast<std::uint32_t>(texts_.size());
        slot->length = static_cast<std::uint32_t>(upperName.size());
        texts_.append(upperName);
        ++names_;
    }
    return *slot;
}

bool FolderNameIndex::Kept(const Slot* slot, std::uint32_t listing) const {
    if (listing < expectedFrom_) return true;
    if (slot == nullptr || slot->length == 0) return false;
    if (expectedLate_.empty()) return true;
    const auto late = expectedLate_.find(slot->offset);
    return late == expectedLate_.end() || listing >= late->second;
}

void FolderNameIndex::Reserve(std::size_t names, std::size_t bytes, const std::function<void()>& step) {
    std::size_t size = slots_.empty() ? 1024 : slots_.size();
    while ((names_ + names) * 4 > size * 3) size *= 2;
    if (size != slots_.size()) Rehash(size, step);
    texts_.reserve(texts_.size() + bytes);
}

const FolderNameIndex::Slot* FolderNameIndex::ExpectSlot(const Name& name) {
    if (expectedFrom_ == kNoEntry) expectedFrom_ = ListingCount();
    // Such a name is asked of the file system in every folder.
    if (name.bAsk) return Locate(name.hash, name.sUpper);
    const std::size_t before = names_;
    const Slot& slot = Insert(name.hash, name.sUpper);
    if (names_ != before && ListingCount() > expectedFrom_) expectedLate_.emplace(slot.offset, ListingCount());
    return &slot;
}

void FolderNameIndex::Add(std::uint32_t listing, std::string_view upperName, Kind kind) {
    if (upperName.empty()) return;
    Add(listing, Hash(upperName), upperName, kind);
}

void FolderNameIndex::Add(std::uint32_t listing, std::uint32_t hash, std::string_view upperName, Kind kind) {
    Slot* slot = nullptr;
    if (listing >= expectedFrom_) {
        slot = Locate(hash, upperName);
        if (slot == nullptr || slot->length == 0) return;
    } else {
        slot = &Insert(hash, upperName);
    }
    if (slot->head != kNoEntry && entries_[slot->head].listing == listing) {
        // Two entries of one folder under one name (they differ in case): ask when they differ.
        Entry& same = entries_[slot->head];
        if (same.kind != kind) same.kind = Kind::Ambiguous;
        return;
    }
    entries_.push_back(Entry{listing, slot->head, kind});
    slot->head = static_cast<std::uint32_t>(entries_.size() - 1);
    MarkEntries(slot);
}

void FolderNameIndex::KindsOf(const Name& name, std::vector<Kind>& kinds) const {
    KindsOf(Locate(name.hash, name.sUpper), kinds);
}

void FolderNameIndex::ExpectKindsOf(const Name& name, std::vector<Kind>& kinds) {
    KindsOf(ExpectSlot(name), kinds);
}

bool FolderNameIndex::StagedKindsOf(std::size_t position, const Name& name, std::vector<Kind>& kinds) const {
    if (position >= stagedSlots_.size() || !expectedLate_.empty()) return false;
    const std::uint32_t at = stagedSlots_[position];
    if (at == kNoEntry || name.bAsk) return false;
    const std::size_t from = stagedBase_ + (position == 0 ? 0 : stagedEnds_[position - 1]);
    const std::size_t to = stagedBase_ + stagedEnds_[position];
    if (name.sUpper != std::string_view(texts_.data() + from, to - from)) return false;
    if ((withEntries_[at / 64] >> (at % 64) & 1) == 0) {
        kinds.assign(usable_.size(), Kind::None);
        return true;
    }
    KindsOf(&slots_[at], kinds);
    return true;
}

void FolderNameIndex::KindsOf(const Slot* slot, std::vector<Kind>& kinds) const {
    kinds.assign(usable_.size(), Kind::None);
    for (std::uint32_t listing = expectedFrom_; listing < kinds.size() && !Kept(slot, listing); ++listing)
        kinds[listing] = Kind::Ambiguous;
    if (slot == nullptr || slot->length == 0) return;
    for (std::uint32_t e = slot->head; e != kNoEntry; e = entries_[e].next) kinds[entries_[e].listing] = entries_[e].kind;
}

FolderNameIndex::Kind FolderNameIndex::KindIn(const Name& name, std::uint32_t listing) const {
    return KindIn(Locate(name.hash, name.sUpper), listing);
}

FolderNameIndex::Kind FolderNameIndex::KindIn(const Slot* slot, std::uint32_t listing) const {
    if (slot != nullptr && slot->length != 0) {
        for (std::uint32_t e = slot->head; e != kNoEntry; e = entries_[e].next)
            if (entries_[e].listing == listing) return entries_[e].kind;
    }
    return Kept(slot, listing) ? Kind::None : Kind::Ambiguous;
}

std::uint32_t FolderNameIndex::ListingOf(const std::string& sFolder) {
    const auto found = listings_.find(sFolder);
    if (found != listings_.end()) return found->second;
    const auto listing = static_cast<std::uint32_t>(usable_.size());
    listings_.emplace(sFolder, listing);
    usable_.push_back(0);
    if (sFolder.find_first_of("*?") != std::string::npos) return listing;
    win::WIN32_FIND_DATA data;
    std::string upper;
    // Once names are expected, only those are looked up: a folder of many files costs a look-up
    // of each of the few the pass probes, not of every entry.
    const bool expecting = listing >= expectedFrom_;
    const auto wanted = [this, &upper](std::string_view name) {
        upper.resize(name.size());
        const std::uint32_t hash = UpperAndHash(name, upper.data());
        const Slot* slot = Locate(hash, upper);
        return slot != nullptr && slot->length != 0;
    };
    const std::string pattern = sFolder + "\\*";
    // An index keeps only what kind each entry is: the plain files and folders of a folder of
    // many files are not looked up one by one, nor put in order.
    const win::HANDLE find = expecting ? win::FindFirstFileWanted(pattern.c_str(), &data, wanted)
                                       : win::FindFirstFileKindsUnordered(pattern.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) {
        // Of a folder that is there, none of the names expected.
        if (expecting && win::GetLastError() == win::ERROR_FILE_NOT_FOUND) {
            usable_[listing] = true;
            return listing;
        }
        // A folder that is not there holds nothing; anything else is asked probe by probe.
        usable_[listing] = win::GetLastError() != win::ERROR_INVALID_NAME && NothingThere(sFolder);
        return listing;
    }
    win::FindCursor cursor(find);
    do {
        const char* name = data.cFileName;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const std::string_view listed(name, ::strnlen(name, sizeof(data.cFileName)));
        upper.resize(listed.size());
        const std::uint32_t hash = UpperAndHash(listed, upper.data());
        Add(listing, hash, upper, KindOf(data));
    } while (cursor.Next(&data));
    const bool complete = win::GetLastError() == win::ERROR_NO_MORE_FILES;
    win::FindClose(find);
    // A listing cut short answers nothing itself: its names stay but every probe asks.
    usable_[listing] = complete;
    return listing;
}

FolderNameIndex::Name::Name(std::string_view sNameIn) : Name(sNameIn, own_) {}

FolderNameIndex::Name::Name(std::string_view sNameIn, std::string& upperRoom) : sName(sNameIn) {
    const std::size_t size = sNameIn.size();
    if (upperRoom.size() != size) upperRoom.resize(size);
    hash = UpperAndHash(sNameIn, upperRoom.data());
    bAsk = AsksFileSystem(sNameIn);
    sUpper = upperRoom;
}

void FolderNameIndex::Staged::Reserve(std::size_t names, std::size_t bytes) {
    upper_.reserve(bytes);
    ends_.reserve(names);
    hashes_.reserve(names);
    ask_.reserve(names);
}

void FolderNameIndex::Staged::Add(std::string_view sName) {
    const std::size_t at = upper_.size();
    upper_.resize(at + sName.size());
    hashes_.push_back(UpperAndHash(sName, upper_.data() + at));
    ends_.push_back(static_cast<std::uint32_t>(upper_.size()));
    ask_.push_back(AsksFileSystem(sName));
}

void FolderNameIndex::Expect(Staged&& staged, const std::function<void()>& step) {
    const std::size_t count = staged.size();
    if (count == 0) return;
    if (expectedFrom_ == kNoEntry) expectedFrom_ = ListingCount();
    Reserve(count, 0, step);
    // The staged texts become the table's own, in the order staged: a pass probing names in that
    // order then reads them front to back. A name staged twice leaves its second text unused.
    const std::size_t base = texts_.size();
    if (base == 0)
        texts_ = std::move(staged.upper_);
    else
        texts_.append(staged.upper_);
    // A counting sort by slot, on the slot's top 16 bits at most.
    const std::size_t mask = slots_.size() - 1;
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < slots_.size()) ++bits;
    const unsigned shift = bits > 16 ? bits - 16 : 0;
    const auto bucketOf = [&](std::uint32_t hash) { return (hash & mask) >> shift; };
    std::vector<std::uint32_t> starts((slots_.size() >> shift) + 1, 0);
    for (const std::uint32_t hash : staged.hashes_) ++starts[bucketOf(hash) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[starts[bucketOf(staged.hashes_[i])]++] = static_cast<std::uint32_t>(i);
    stagedSlots_.assign(count, kNoEntry);
    const std::size_t room = slots_.size();
    for (const std::uint32_t i : order) {
        // Such a name is asked of the file system in every folder: nothing to keep.
        if (staged.ask_[i]) continue;
        const std::uint32_t from = i == 0 ? 0 : staged.ends_[i - 1];
        const std::size_t before = names_;
        const Slot& slot = InsertHeld(staged.hashes_[i], static_cast<std::uint32_t>(base + from), staged.ends_[i] - from);
        if (names_ != before && ListingCount() > expectedFrom_) expectedLate_.emplace(slot.offset, ListingCount());
        stagedSlots_[i] = static_cast<std::uint32_t>(&slot - slots_.data());
    }
    // Reserved above: the table did not grow meanwhile, and the slots found stay where they are.
    if (slots_.size() != room) stagedSlots_.clear();
    stagedEnds_ = std::move(staged.ends_);
    stagedBase_ = base;
}

bool FolderNameIndex::Ask(const std::string& sFolder, const Name& name, bool bFolder) {
    std::string sPath = sFolder;
    sPath.append("\\").append(name.sName);
    return bFolder ? FSO().FolderExists(sPath) : FSO().FileExists(sPath);
}

bool FolderNameIndex::FileExists(const std::string& sFolder, const std::string& sName) {
    const std::uint32_t listing = ListingOf(sFolder);
    const Name name(sName);
    return Exists(listing, sFolder, name, KindIn(name, listing), false);
}

bool FolderNameIndex::FolderExists(const std::string& sFolder, const std::string& sName) {
    const std::uint32_t listing = ListingOf(sFolder);
    const Name name(sName);
    return Exists(listing, sFolder, name, KindIn(name, listing), true);
}

FolderNameIndex::Kind FolderNameIndex::KindAt(std::string_view sPath) {
    // A probe builds no path pieces: definitions name thousands of paths, most under folders
    // that are not there.
    const std::size_t cut = sPath.rfind('\\');
    if (cut == std::string_view::npos || cut == 0 || cut + 1 == sPath.size()) return Kind::Ambiguous;
    std::string_view sFolder = sPath.substr(0, cut);
    const std::string_view sName = sPath.substr(cut + 1);
    // Separators in a row are one, as the path mapping reads them: a folder macro ends in one and
    // definitions put another after it ("%TMP%\\name"), thousands of times a scan.
    while (sFolder.size() > 1 && sFolder.back() == '\\') sFolder.remove_suffix(1);
    if (NeedsFileSystem(sName)) return Kind::Ambiguous;
    // The folder above: a drive is listed as it is; any other folder is looked up in its own
    // folder's listing first, once.
    const bool bDrive = sFolder.size() == 2 && sFolder[1] == ':';
    std::uint32_t listing = kNoEntry;
    if (!bDrive) {
        // A folder that is not there is not kept: definitions name thousands of such folders, each
        // once, and its answer costs a look-up in the folder above.
        auto known = folderKinds_.find(sFolder);
        if (known == folderKinds_.end()) {
            const Kind kind = KindAt(sFolder);
            if (kind == Kind::None) return Kind::None;
            known = folderKinds_.emplace(std::string(sFolder), FolderSeen{kind, kNoEntry}).first;
        }
        // Kept with its kind: the next path in the folder looks its path up once.
        FolderSeen& seen = known->second;
        // A link, a file or anything unclear above: the file system knows what lies under it.
        if (seen.kind != Kind::Folder) return Kind::Ambiguous;
        if (seen.listing == kNoEntry) seen.listing = ListingOf(std::string(sFolder));
        listing = seen.listing;
    } else {
        const auto listed = listings_.find(sFolder);
        listing = listed != listings_.end() ? listed->second : ListingOf(std::string(sFolder));
    }
    if (usable_[listing] == 0) return Kind::Ambiguous;
    upper_.resize(sName.size());
    const std::uint32_t hash = UpperAndHash(sName, upper_.data());
    return KindIn(Locate(hash, upper_), listing);
}

bool FolderNameIndex::PathExists(const std::string& sPath, bool bFolder) {
    const Kind kind = expectedFrom_ == kNoEntry ? KindAt(sPath) : Kind::Ambiguous;
    if (kind == Kind::Ambiguous) return bFolder ? FSO().FolderExists(sPath) : FSO().FileExists(sPath);
    return kind == (bFolder ? Kind::Folder : Kind::File);
}
