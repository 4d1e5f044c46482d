#pragma once
// One listing per folder for the name pass: a scan probes thousands of definition names in every
// folder of its list, and asking the file system once per probe costs far more than listing each
// folder once and looking the names up without regard to case.
#include <cstdint>
#include <string>
#include <unordered_map>

class FolderNameIndex {
public:
    enum class Kind : std::uint8_t { File, Folder, Other, Ambiguous };
    struct Listing {
        bool bUsable = false;  // false: every probe goes to the file system
        std::unordered_map<std::string, Kind> Names;  // upper-case names
    };

    // One name, prepared once for probing it in many folders.
    struct Name {
        explicit Name(const std::string& sName);
        const std::string& sName;
        std::string sUpper;
        bool bAsk;  // the path mapping treats it specially: ask the file system
    };

    // The folder's listing, made at its first use; it stays valid as long as the index.
    const Listing& ListingOf(const std::string& sFolder);

    // Answer as FSO's FileExists / FolderExists would for `sFolder` + "\" + the name.
    static bool Exists(const Listing& listing, const std::string& sFolder, const Name& name, bool bFolder);
    bool FileExists(const std::string& sFolder, const std::string& sName) {
        return Exists(ListingOf(sFolder), sFolder, Name(sName), false);
    }
    bool FolderExists(const std::string& sFolder, const std::string& sName) {
        return Exists(ListingOf(sFolder), sFolder, Name(sName), true);
    }

private:
    std::unordered_map<std::string, Listing> Listings;
};
