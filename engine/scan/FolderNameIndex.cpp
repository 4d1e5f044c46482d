#include "engine/scan/FolderNameIndex.h"

#include <cstring>

#include "engine/platform/EngineModuleState.h"
#include "os/FileAttributes.h"
#include "os/FindFiles.h"
#include "os/Text.h"
#include "os/WinError.h"

namespace {

using Kind = FolderNameIndex::Kind;

// Names the path mapping treats specially (separators, short-name forms, dots and blanks that
// Windows folds, wildcards, characters Windows forbids) are left to the file system.
bool NeedsFileSystem(const std::string& sName) {
    if (sName.empty()) return true;
    const char first = sName.front();
    const char last = sName.back();
    if (first == '.' || first == ' ' || last == '.' || last == ' ') return true;
    for (unsigned char c : sName)
        if (c < 32 || c == '~' || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            return true;
    return false;
}

// What FileExists and FolderExists would say of a listed entry. A link to a file and an empty
// file (which may be a host device or pipe rather than a file) are left to the file system; a
// link to a folder is neither.
Kind KindOf(const win::WIN32_FIND_DATA& data) {
    const win::DWORD a = data.dwFileAttributes;
    const bool folder = (a & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((a & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) return folder ? Kind::Other : Kind::Ambiguous;
    if (folder) return Kind::Folder;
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

std::uint32_t FolderNameIndex::Hash(std::string_view upperName) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : upperName) h = (h ^ c) * 16777619u;
    return h;
}

FolderNameIndex::Listing::Slot* FolderNameIndex::Listing::Locate(std::uint32_t hash, std::string_view upperName) {
    return const_cast<Slot*>(static_cast<const Listing*>(this)->Locate(hash, upperName));
}

const FolderNameIndex::Listing::Slot* FolderNameIndex::Listing::Locate(std::uint32_t hash,
                                                                       std::string_view upperName) const {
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

void FolderNameIndex::Listing::Add(std::string_view upperName, Kind kind) {
    if (upperName.empty()) return;
    if ((count_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.length == 0) continue;
            std::size_t at = slot.hash & mask;
            while (slots_[at].length != 0) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }
    const std::uint32_t hash = Hash(upperName);
    Slot* slot = Locate(hash, upperName);
    if (slot->length != 0) {
        if (slot->kind != kind) slot->kind = Kind::Ambiguous;
        return;
    }
    slot->hash = hash;
    slot->offset = static_cast<std::uint32_t>(texts_.size());
    slot->length = static_cast<std::uint32_t>(upperName.size());
    slot->kind = kind;
    texts_.append(upperName);
    ++count_;
}

const FolderNameIndex::Kind* FolderNameIndex::Listing::Find(const Name& name) const {
    const Slot* slot = Locate(name.hash, name.sUpper);
    return slot != nullptr && slot->length != 0 ? &slot->kind : nullptr;
}

const FolderNameIndex::Listing& FolderNameIndex::ListingOf(const std::string& sFolder) {
    auto found = Listings.find(sFolder);
    if (found != Listings.end()) return found->second;
    Listing& listing = Listings[sFolder];
    if (sFolder.find_first_of("*?") != std::string::npos) return listing;
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = win::FindFirstFileEx((sFolder + "\\*").c_str(), win::FindExInfoBasic, &data,
                                                  win::FindExSearchNameMatch, nullptr, win::FIND_FIRST_EX_LARGE_FETCH);
    if (find == win::INVALID_HANDLE_VALUE) {
        // A folder that is not there holds nothing; anything else is asked probe by probe.
        listing.bUsable = win::GetLastError() != win::ERROR_INVALID_NAME && NothingThere(sFolder);
        return listing;
    }
    std::string upper;
    do {
        const char* name = data.cFileName;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        upper.assign(name);
        for (char& c : upper) c = win::ToUpperAscii(c);
        listing.Add(upper, KindOf(data));
    } while (win::FindNextFile(find, &data));
    const bool complete = win::GetLastError() == win::ERROR_NO_MORE_FILES;
    win::FindClose(find);
    listing.bUsable = complete;
    return listing;
}

FolderNameIndex::Name::Name(const std::string& sNameIn)
    : sName(sNameIn), sUpper(win::ToUpper(sNameIn)), hash(Hash(sUpper)), bAsk(NeedsFileSystem(sNameIn)) {}

bool FolderNameIndex::Exists(const Listing& listing, const std::string& sFolder, const Name& name, bool bFolder) {
    const auto ask = [&] {
        const std::string sPath = sFolder + "\\" + name.sName;
        return bFolder ? FSO().FolderExists(sPath) : FSO().FileExists(sPath);
    };
    if (name.bAsk || !listing.bUsable) return ask();
    const Kind* found = listing.Find(name);
    if (found == nullptr) return false;
    if (*found == Kind::Ambiguous) return ask();
    return *found == (bFolder ? Kind::Folder : Kind::File);
}
