#include "engine/scan/WildPathIndex.h"

#include <algorithm>
#include <utility>

#include "common/VBRuntime.h"
#include "common/WildcardMatch.h"
#include "common/modFileFolderLists.h"
#include "os/files/FileAttributes.h"
#include "os/files/FindFiles.h"
#include "os/types/Text.h"
#include "os/types/WinTypes.h"

namespace {

// A segment the system's search takes as it is: its own separators ("/") would move the search
// into another folder, and an empty one finds nothing there.
bool Plain(std::string_view segment) { return !segment.empty() && segment.find('/') == std::string_view::npos; }

// The system's search matches a segment by its own rules (on the long and the short names), and
// the long name must then match it by WildcardMatch too. Without "?" and without a "." before a
// wildcard or at the end, every long name WildcardMatch takes is one the system's rules take
// ("*" before "." there stops at the name's last dot, which a following "." must reach anyway),
// so the long name's match decides alone. "*.*" matches every name both ways.
bool Decides(std::string_view segment) {
    if (segment == "*.*") return true;
    if (segment.find('?') != std::string_view::npos || segment.back() == '.') return false;
    for (size_t at = segment.find('.'); at != std::string_view::npos; at = segment.find('.', at + 1))
        if (at + 1 < segment.size() && segment[at + 1] == '*') return false;
    return true;
}

// What every name WildcardMatch takes must begin with: the text before the first wildcard (and,
// for a segment ending in ".*", which also matches names without a dot, no more than the rest).
std::string HeadOf(std::string_view segment) {
    size_t length = std::min(segment.find_first_of("*?"), segment.size());
    if (segment.size() >= 2 && segment.substr(segment.size() - 2) == ".*") length = std::min(length, segment.size() - 2);
    return win::ToUpper(segment.substr(0, length));
}

// What such a name must end with: the text after the last wildcard.
std::string TailOf(std::string_view segment) {
    const size_t last = segment.find_last_of("*?");
    return win::ToUpper(last == std::string_view::npos ? segment : segment.substr(last + 1));
}

// The "\"-separated segments of a path, as VBRuntime::Split gives them (none for an empty path),
// without a string each: the pass splits every pattern of the definitions.
void SplitSegments(std::string_view path, std::vector<std::string_view>& segments) {
    segments.clear();
    if (path.empty()) return;
    for (size_t from = 0;;) {
        const size_t at = path.find('\\', from);
        segments.push_back(path.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return;
        from = at + 1;
    }
}

// The old road for one segment: the system's search of the folder with it, narrowed by the long
// name's match.
void SearchFolder(const std::string& sFolder, std::string_view sSegment, bool bFolders, std::vector<std::string>& out) {
    std::string folder = sFolder;
    const std::string segment(sSegment);
    for (std::string& element : VBRuntime::Split(modFileFolder::FindWildEntries(folder, segment, bFolders), "*")) {
        if (element.empty()) continue;
        const size_t slash = element.rfind('\\');
        const std::string_view name = slash == std::string::npos ? std::string_view(element)
                                                                 : std::string_view(element).substr(slash + 1);
        if (vantrell::WildcardMatch(sSegment, name)) out.push_back(std::move(element));
    }
}

}  // namespace

const std::string& WildPathIndex::Key(std::string_view sSegment, bool bFolders) {
    key_.assign(1, bFolders ? 'D' : 'F');
    key_.append(sSegment);
    return key_;
}

void WildPathIndex::Expect(std::string_view sPath, bool bFolders) {
    try {
        if (!sPath.empty() && sPath.back() == '\\') sPath.remove_suffix(1);
        std::vector<std::string_view>& segments = segments_;
        SplitSegments(sPath, segments);
        std::string& prefix = prefix_;
        prefix.clear();
        for (size_t i = 0; i < segments.size(); ++i) {
            const std::string_view segment = segments[i];
            const bool last = i + 1 == segments.size();
            if (!modFileFolder::HasWildcard(segment) && !last) {
                prefix += segment;
                prefix += '\\';
                continue;
            }
            if (prefix.empty() || prefix.size() + segment.size() >= win::MAX_PATH || !Plain(segment)) return;
            Listing& listing = folders_[prefix];
            if (listing.bListed) return;
            const bool bWanted = last ? bFolders : true;
            const auto [at, added] =
                listing.expected.try_emplace(Key(segment, bWanted), static_cast<std::uint32_t>(listing.queries.size()));
            if (added) listing.queries.push_back(Query{std::string(segment), bWanted, Decides(segment), false, {}});
            return;
        }
    } catch (...) {
        // Only a hint: the pattern is matched on its own when the pass comes to it.
    }
}

void WildPathIndex::Paths(std::string& sPath, bool bFolders, std::vector<std::string>& found) {
    found.clear();
    // Any failure ends the expansion with nothing found, as GetWildPaths does.
    try {
        if (!sPath.empty() && sPath.back() == '\\') sPath.pop_back();
        std::vector<std::string_view>& segments = segments_;
        SplitSegments(sPath, segments);
        std::string& prefix = prefix_;
        prefix.clear();
        std::vector<std::string> next;
        bool bStarted = false;
        for (size_t i = 0; i < segments.size(); ++i) {
            const std::string_view segment = segments[i];
            const bool last = i + 1 == segments.size();
            if (!modFileFolder::HasWildcard(segment) && !bStarted && !last) {
                prefix += segment;
                prefix += '\\';
                continue;
            }
            const bool bWanted = last ? bFolders : true;
            next.clear();
            if (!bStarted) {
                Find(prefix, segment, bWanted, next);
            } else {
                for (const std::string& element : found) Find(element + "\\", segment, bWanted, next);
            }
            found.swap(next);
            bStarted = true;
            // An earlier segment that matched nothing leaves nothing to look under.
            if (found.empty()) return;
        }
    } catch (...) {
        found.clear();
    }
}

WildPathIndex::Listing& WildPathIndex::ListingOf(const std::string& sFolder) {
    Listing& listing = folders_[sFolder];
    if (listing.bListed) return listing;
    listing.bListed = true;
    // Each query's own search would be as long: none of them searches a longer text.
    const std::string search = sFolder + "*";
    if (search.size() >= win::MAX_PATH) return listing;
    win::WIN32_FIND_DATA data;
    // A plain file or folder as the folder's read types it: what kind an entry is, the one thing
    // asked of it, without a look-up of each entry of a large folder.
    const win::HANDLE find = win::FindFirstFileKinds(search.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE || find == nullptr) return listing;
    struct Closer {
        win::HANDLE h;
        ~Closer() { win::FindClose(h); }
    } closer{find};
    win::FindCursor cursor(find);
    do {
        const std::string_view name(data.cFileName);
        if (name.empty() || name == "." || name == "..") continue;
        const bool bFolder = data.dwFileAttributes != win::INVALID_FILE_ATTRIBUTES &&
                             (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
        listing.entries.push_back(Entry{std::string(name), bFolder});
    } while (cursor.Next(&data));
    if (!listing.queries.empty()) MatchExpected(listing);
    return listing;
}

void WildPathIndex::MatchExpected(Listing& listing) {
    // The queries by the head every name they match begins with, or else by the tail it ends
    // with; those with neither meet every entry.
    std::vector<std::string> heads(listing.queries.size()), tails(listing.queries.size());
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> byHead, byTail;
    std::vector<size_t> headLengths, tailLengths;
    std::vector<std::uint32_t> everyEntry;
    for (std::uint32_t q = 0; q < listing.queries.size(); ++q) {
        const std::string& segment = listing.queries[q].sSegment;
        heads[q] = HeadOf(segment);
        if (!heads[q].empty()) {
            byHead[heads[q]].push_back(q);
            headLengths.push_back(heads[q].size());
            continue;
        }
        tails[q] = TailOf(segment);
        if (!tails[q].empty()) {
            byTail[tails[q]].push_back(q);
            tailLengths.push_back(tails[q].size());
            continue;
        }
        everyEntry.push_back(q);
    }
    for (auto* lengths : {&headLengths, &tailLengths}) {
        std::sort(lengths->begin(), lengths->end());
        lengths->erase(std::unique(lengths->begin(), lengths->end()), lengths->end());
    }
    std::string upper;
    for (std::uint32_t e = 0; e < listing.entries.size(); ++e) {
        const Entry& entry = listing.entries[e];
        const auto meet = [&](std::uint32_t q) {
            Query& query = listing.queries[q];
            if (entry.bFolder != query.bFolders || !vantrell::WildcardMatch(query.sSegment, entry.sName)) return;
            if (query.bDecides) {
                query.hits.push_back(e);
            } else {
                query.bCandidate = true;
            }
        };
        upper.assign(entry.sName);
        for (char& c : upper) c = win::ToUpperAscii(c);
        const std::string_view name(upper);
        for (const size_t length : headLengths) {
            if (length > name.size()) break;
            const auto found = byHead.find(name.substr(0, length));
            if (found != byHead.end())
                for (const std::uint32_t q : found->second) meet(q);
        }
        for (const size_t length : tailLengths) {
            if (length > name.size()) break;
            const auto found = byTail.find(name.substr(name.size() - length));
            if (found != byTail.end())
                for (const std::uint32_t q : found->second) meet(q);
        }
        for (const std::uint32_t q : everyEntry) meet(q);
    }
}

void WildPathIndex::Find(const std::string& sFolder, std::string_view sSegment, bool bFolders,
                         std::vector<std::string>& out) {
    if (sFolder.empty() || sFolder.size() + sSegment.size() >= win::MAX_PATH) return;
    if (!Plain(sSegment)) {
        SearchFolder(sFolder, sSegment, bFolders, out);
        return;
    }
    Listing& listing = ListingOf(sFolder);
    const auto expected = listing.expected.find(Key(sSegment, bFolders));
    if (expected != listing.expected.end()) {
        const Query& query = listing.queries[expected->second];
        if (!query.bDecides) {
            if (query.bCandidate) SearchFolder(sFolder, sSegment, bFolders, out);
            return;
        }
        for (const std::uint32_t e : query.hits) out.push_back(sFolder + listing.entries[e].sName);
        return;
    }
    // Not expected (a sub-folder of a wildcard segment, or definitions loaded during the pass).
    const bool bDecides = Decides(sSegment);
    for (const Entry& entry : listing.entries) {
        if (entry.bFolder != bFolders || !vantrell::WildcardMatch(sSegment, entry.sName)) continue;
        if (!bDecides) {
            SearchFolder(sFolder, sSegment, bFolders, out);
            return;
        }
        out.push_back(sFolder + entry.sName);
    }
}
