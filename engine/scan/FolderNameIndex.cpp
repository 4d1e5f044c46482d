#include "engine/scan/FolderNameIndex.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "engine/platform/EngineModuleState.h"
#include "os/Machine.h"
#include "os/Paths.h"
#include "os/Text.h"

namespace fs = std::filesystem;

namespace {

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

}  // namespace

const FolderNameIndex::Listing& FolderNameIndex::ListingOf(const std::string& sFolder) {
    auto found = Listings.find(sFolder);
    if (found != Listings.end()) return found->second;
    Listing& listing = Listings[sFolder];
    if (sFolder.find_first_of("*?") != std::string::npos) return listing;
    const auto host = win::HostPath(sFolder + "\\");
    if (!host) return listing;
    struct stat st {};
    if (lstat(host->c_str(), &st) != 0) {
        // A folder that is not there holds nothing.
        if (errno == ENOENT || errno == ENOTDIR) listing.bUsable = true;
        return listing;
    }
    if (!S_ISDIR(st.st_mode)) {
        listing.bUsable = !S_ISLNK(st.st_mode);
        return listing;
    }
    std::error_code ec;
    fs::directory_iterator it(*host, ec);
    if (ec) return listing;
    auto add = [&](const std::string& key, Kind kind) {
        auto [at, inserted] = listing.Names.emplace(key, kind);
        if (!inserted && at->second != kind) at->second = Kind::Ambiguous;
    };
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            listing.Names.clear();
            return listing;
        }
        const std::string name = it->path().filename().string();
        if (win::IsForbiddenName(name)) continue;
        Kind kind = Kind::Other;
        std::error_code typeError;
        const auto linkStatus = it->symlink_status(typeError);
        if (fs::is_directory(linkStatus)) {
            kind = Kind::Folder;
        } else if (fs::is_regular_file(linkStatus)) {
            kind = Kind::File;
        } else if (fs::is_symlink(linkStatus)) {
            // A link to a file reads as that file; a link to a folder is not followed.
            kind = fs::is_regular_file(it->status(typeError)) ? Kind::File : Kind::Other;
        }
        add(win::ToUpper(name), kind);
    }
    listing.bUsable = true;
    return listing;
}

FolderNameIndex::Name::Name(const std::string& sNameIn)
    : sName(sNameIn), sUpper(win::ToUpper(sNameIn)), bAsk(NeedsFileSystem(sNameIn)) {}

bool FolderNameIndex::Exists(const Listing& listing, const std::string& sFolder, const Name& name, bool bFolder) {
    const auto ask = [&] {
        const std::string sPath = sFolder + "\\" + name.sName;
        return bFolder ? FSO().FolderExists(sPath) : FSO().FileExists(sPath);
    };
    if (name.bAsk || !listing.bUsable) return ask();
    const auto found = listing.Names.find(name.sUpper);
    if (found == listing.Names.end()) return false;
    if (found->second == Kind::Ambiguous) return ask();
    return found->second == (bFolder ? Kind::Folder : Kind::File);
}
