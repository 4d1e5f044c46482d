#pragma once
// One listing per folder for the name pass: a scan probes thousands of definition names in every
// folder of its list, and asking the file system once per probe costs far more than listing each
// folder once and looking the names up without regard to case. A probe builds no string, takes
// no lock and allocates nothing: each name is hashed once, each listing is one block of text and
// one open-addressed table.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FolderNameIndex {
public:
    enum class Kind : std::uint8_t { File, Folder, Other, Ambiguous };

    // One name, prepared once for probing it in many folders.
    struct Name {
        explicit Name(const std::string& sName);
        const std::string& sName;
        std::string sUpper;
        std::uint32_t hash;
        bool bAsk;  // the path mapping treats it specially: ask the file system
    };

    class Listing {
    public:
        bool bUsable = false;  // false: every probe goes to the file system
        void Add(std::string_view upperName, Kind kind);
        // The kind listed under the name, if any.
        const Kind* Find(const Name& name) const;
        std::size_t size() const { return count_; }

    private:
        struct Slot {
            std::uint32_t hash = 0;
            std::uint32_t offset = 0;
            std::uint32_t length = 0;  // 0: empty slot (names are never empty)
            Kind kind = Kind::Other;
        };
        Slot* Locate(std::uint32_t hash, std::string_view upperName);
        const Slot* Locate(std::uint32_t hash, std::string_view upperName) const;
        std::string texts_;  // the upper-case names, one after the other
        std::vector<Slot> slots_;  // power-of-two size, at most half full
        std::size_t count_ = 0;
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

    static std::uint32_t Hash(std::string_view upperName);

private:
    std::unordered_map<std::string, Listing> Listings;
};
