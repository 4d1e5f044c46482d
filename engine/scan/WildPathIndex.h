#pragma once
// One listing per folder for the wildcard pass: the definitions hold thousands of wildcard paths,
// many under one folder, and the system folder alone holds thousands of entries. Asking the file
// system once per pattern lists the whole folder again each time (and works out the short name of
// every entry); listing each folder once and meeting each entry only with the patterns whose
// literal head or tail it carries gives the same paths in the same order.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class WildPathIndex {
public:
    // A path the pass will expand, as modFileFolder::GetWildPaths takes it: the first segment it
    // matches is matched in its folder's listing together with every other expected one there.
    // A folder already listed keeps what it was listed with; its later patterns are matched alone.
    void Expect(std::string_view sPath, bool bFolders);
    // What modFileFolder::GetWildPaths(sPath, bFolders) finds, as one path an element, in its order
    // (no empty elements); `sPath` loses one trailing "\" as it does there. Each folder is listed
    // at its first use and that listing answers every later pattern under it.
    void Paths(std::string& sPath, bool bFolders, std::vector<std::string>& found);

private:
    struct Entry {
        std::string sName;
        bool bFolder;
    };
    // One segment matched in one folder: folders or files.
    struct Query {
        std::string sSegment;
        bool bFolders;
        // The long name's match decides alone (see Decides); otherwise a candidate sends the
        // segment to the file system's own search.
        bool bDecides;
        bool bCandidate = false;
        std::vector<std::uint32_t> hits;  // entries, in the listing's order
    };
    struct Listing {
        bool bListed = false;
        std::vector<Entry> entries;  // in the order the system's search hands them out
        std::unordered_map<std::string, std::uint32_t> expected;  // by Key, into queries
        std::vector<Query> queries;
    };

    // The look-up text of a segment, in a room kept from one look-up to the next.
    const std::string& Key(std::string_view sSegment, bool bFolders);
    Listing& ListingOf(const std::string& sFolder);
    // Every expected query of the listing, each entry meeting only the queries it could match.
    static void MatchExpected(Listing& listing);
    // Appends the paths `sFolder` (empty, or ending in "\") + a name that match `sSegment`.
    void Find(const std::string& sFolder, std::string_view sSegment, bool bFolders, std::vector<std::string>& out);

    std::unordered_map<std::string, Listing> folders_;  // by the folder as given, with its "\"
    // Kept from one path to the next: the pass expands thousands.
    std::vector<std::string_view> segments_;
    std::string prefix_, key_;
};
