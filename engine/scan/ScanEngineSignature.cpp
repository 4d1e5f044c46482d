// The signature walk: every executable file of a folder tree is checked against the version-text
// and checksum fields (21 to 27) of the loaded definitions. The definitions are indexed once per
// walk, so the cost of checking one file does not grow with the number of definitions; the index
// gives the same first match (record, then field, then value) that a plain pass over the
// definitions would, and the same error when such a pass would stop at a malformed value first.
#include <algorithm>
#include <atomic>
#include <bit>
#include <bitset>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderInfo.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "engine/scan/ScanEngine.h"
#include "engine/scan/ScannedFile.h"
#include "engine/scan/WalkAhead.h"
#include "os/files/FileAttributes.h"
#include "os/files/FileSystemObject.h"
#include "os/files/FindFiles.h"
#include "os/files/VersionInfo.h"
#include "os/processes/FreedMemory.h"
#include "os/processes/LargeBlocks.h"
#include "os/types/Text.h"
#include "os/windows/Windows.h"

namespace {

using vantrell::DB_THREAT;

constexpr int kFirstField = vantrell::FIELD_COMPANY_NAME;
constexpr int kLastField = vantrell::FIELD_FILE_CHECKSUM_SIZE;

// Where a value sits in the definitions, in the order the check visits them. A missing field list
// sits at index -1 of its field: the check fails there before it reads any of its values.
using Position = std::tuple<long, int, long>;
const Position kNowhere{LONG_MAX, INT_MAX, LONG_MAX};

// The extension is looked for as a piece of this text, not as a whole word: a file without an
// extension, or with a piece of one (".EX"), is checked as well, as a renamed executable may be.
bool IsExecutableExtension(std::string_view upperExtension) {
    static constexpr std::string_view kExtensions = " EXE COM DLL OCX AX CPL SCR IRC DRV ACM ";
    // Most extensions are three characters without a blank: only a whole word of the list can
    // hold one, and the walk asks this of every file it lists.
    if (upperExtension.size() == 3 && upperExtension.find(' ') == std::string_view::npos) {
        constexpr auto word = [](std::string_view three) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(three[0])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(three[1])) << 8 |
                   static_cast<unsigned char>(three[2]);
        };
        switch (word(upperExtension)) {
            case word("EXE"): case word("COM"): case word("DLL"): case word("OCX"): case word("CPL"):
            case word("SCR"): case word("IRC"): case word("DRV"): case word("ACM"):
                return true;
            default:
                return false;
        }
    }
    return kExtensions.find(upperExtension) != std::string_view::npos;
}

// A decimal whole number with blanks around it and an optional sign.
std::int64_t WholeNumber(const std::string& part) {
    const std::string t = VBRuntime::Trim(part);
    size_t at = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    if (at == t.size()) win::Raise(win::vbErrTypeMismatch, "CheckThreatFile", "Type mismatch");
    const bool negative = t[0] == '-';
    std::uint64_t value = 0;
    for (; at < t.size(); ++at) {
        if (t[at] < '0' || t[at] > '9') win::Raise(win::vbErrTypeMismatch, "CheckThreatFile", "Type mismatch");
        value = value * 10 + static_cast<unsigned>(t[at] - '0');
        if (value > static_cast<std::uint64_t>(INT64_MAX)) win::Raise(win::vbErrOverflow, "CheckThreatFile", "Overflow");
    }
    return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

// Open-addressing tables over flat arrays: an index of tens of thousands of definitions is built
// for each walk, and one allocation per value made building and freeing it cost more than a
// thousand files' checks.
std::uint64_t MixKey(std::uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return key;
}

// (field, upper-case text) -> its first position, for the fields compared whole. One table for
// all of them, sized once for the values it will hold: it is made afresh for each scan, and a
// table a field, each sized for every definition, took more time in first touches of its pages
// than in its look-ups. Slots hold only an entry number and part of the hash.
class TextTable {
public:
    // Room for `count` values of `bytes` characters in all. Only for a table still empty.
    void Reserve(size_t count, size_t bytes) {
        if (count == 0) return;
        entries_.reserve(count);
        text_.reserve(bytes);
        slots_.assign(std::bit_ceil(std::max<size_t>(64, count * 2)), Slot{});
    }

    void Add(int field, std::string_view upper, const Position& at) {
        if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
        const std::uint64_t hash = HashOf(field, upper);
        Slot& slot = slots_[Probe(field, upper, hash)];
        if (slot.entry != 0) {
            Position& first = entries_[slot.entry - 1].at;
            first = std::min(first, at);
            return;
        }
        entries_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(upper.size()), at});
        text_.append(upper);
        slot = {static_cast<std::uint32_t>(entries_.size()), static_cast<std::uint32_t>(hash >> 32)};
    }

    const Position* Find(int field, std::string_view upper) const {
        if (entries_.empty()) return nullptr;
        const Slot& slot = slots_[Probe(field, upper, HashOf(field, upper))];
        return slot.entry != 0 ? &entries_[slot.entry - 1].at : nullptr;
    }

private:
    struct Slot {
        std::uint32_t entry = 0;  // 1 + index into entries_; 0 when the slot is free
        std::uint32_t check = 0;  // the hash's high half
    };
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        Position at;  // its field is the entry's
    };
    // Large blocks: a table of tens of thousands of values is filled in one go.
    template <class T>
    using Table = std::vector<T, win::LargeBlockAllocator<T>>;

    static std::uint64_t HashOf(int field, std::string_view upper) {
        return MixKey(std::hash<std::string_view>()(upper) + static_cast<std::uint64_t>(field));
    }

    std::string_view TextOf(const Entry& entry) const {
        return std::string_view(text_).substr(entry.offset, entry.length);
    }

    // The slot holding `upper` of `field`, or the free slot where it would go.
    size_t Probe(int field, std::string_view upper, std::uint64_t hash) const {
        const size_t mask = slots_.size() - 1;
        const auto check = static_cast<std::uint32_t>(hash >> 32);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.entry == 0) return i;
            if (slot.check != check) continue;
            const Entry& entry = entries_[slot.entry - 1];
            if (std::get<1>(entry.at) == field && TextOf(entry) == upper) return i;
        }
    }

    void Grow() {
        Table<Slot> slots(slots_.empty() ? 64 : slots_.size() * 2);
        const size_t mask = slots.size() - 1;
        for (const Slot& slot : slots_) {
            if (slot.entry == 0) continue;
            const Entry& entry = entries_[slot.entry - 1];
            size_t i = HashOf(std::get<1>(entry.at), TextOf(entry)) & mask;
            while (slots[i].entry != 0) i = (i + 1) & mask;
            slots[i] = slot;
        }
        slots_.swap(slots);
    }

    Table<Slot> slots_;
    Table<Entry> entries_;
    std::basic_string<char, std::char_traits<char>, win::LargeBlockAllocator<char>> text_;
};

// Trie edges: (node << 8 | byte) -> child node.
class EdgeTable {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    bool empty() const { return count_ == 0; }

    std::uint32_t Find(std::uint64_t key) const {
        if (count_ == 0) return kNone;
        const size_t mask = slots_.size() - 1;
        for (size_t i = MixKey(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i].key == kEmpty) return kNone;
            if (slots_[i].key == key) return slots_[i].node;
        }
    }

    // The child under `key`, made `fresh` when there is none yet; second is whether it was made.
    std::pair<std::uint32_t, bool> FindOrAdd(std::uint64_t key, std::uint32_t fresh) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = MixKey(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i].key == key) return {slots_[i].node, false};
            if (slots_[i].key == kEmpty) {
                slots_[i] = {key, fresh};
                ++count_;
                return {fresh, true};
            }
        }
    }

private:
    static constexpr std::uint64_t kEmpty = UINT64_MAX;  // keys use 40 bits at most
    struct Slot {
        std::uint64_t key = kEmpty;
        std::uint32_t node = 0;
    };

    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.key == kEmpty) continue;
            size_t i = MixKey(slot.key) & mask;
            while (slots_[i].key != kEmpty) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// A value of field 27: the checksum wanted of files of a size.
struct SizedChecksum {
    std::int64_t size;
    std::int64_t checksum;
    Position at;
};

// The fields 21 to 27 of every definition, up to the first place where a pass over them would
// raise an error: values after it can never be reached.
struct SignatureIndex {
    // Fields 21, 23, 24, 25, 26: the upper-case value -> its first position.
    TextTable equal;
    // Field 22: a byte trie of the upper-case values; a node that ends a value keeps its first position.
    EdgeTable edges;
    std::vector<Position> ends{kNowhere};
    std::bitset<256> firstBytes;  // the bytes values begin with: other places of a text need no look-up
    // Field 27 by size, in visiting order within a size; `sizes` repeats their sizes in a small
    // array for the search.
    std::vector<SizedChecksum> bySize;
    std::vector<std::int64_t> sizes;
    Position firstError = kNowhere;
    win::RuntimeError error{0, "", ""};

    void AddPart(std::string_view upper, const Position& at) {
        if (!upper.empty()) firstBytes.set(static_cast<unsigned char>(upper[0]));
        std::uint32_t node = 0;
        for (unsigned char c : upper) {
            const std::uint64_t key = (static_cast<std::uint64_t>(node) << 8) | c;
            const auto [child, added] = edges.FindOrAdd(key, static_cast<std::uint32_t>(ends.size()));
            if (added) ends.push_back(kNowhere);
            node = child;
        }
        ends[node] = std::min(ends[node], at);
    }

    // The first position of a value of field 22 contained in `upper`.
    Position FirstPart(const std::string& upper) const {
        Position best = kNowhere;
        if (edges.empty()) return best;
        for (size_t start = 0; start < upper.size(); ++start) {
            if (!firstBytes[static_cast<unsigned char>(upper[start])]) continue;
            std::uint32_t node = 0;
            for (size_t i = start; i < upper.size(); ++i) {
                node = edges.Find((static_cast<std::uint64_t>(node) << 8) | static_cast<unsigned char>(upper[i]));
                if (node == EdgeTable::kNone) break;
                best = std::min(best, ends[node]);
            }
        }
        return best;
    }

    // Orders the field 27 values by size once they are all in, keeping visiting order within a size.
    void SortSizes() {
        std::stable_sort(bySize.begin(), bySize.end(),
                         [](const SizedChecksum& a, const SizedChecksum& b) { return a.size < b.size; });
        sizes.reserve(bySize.size());
        for (const auto& sized : bySize) sizes.push_back(sized.size);
    }

    // The first position of a value of field 27 naming this size and checksum; the checksum is
    // taken only when some value names the size.
    template <class Checksum>
    Position FirstSized(std::int64_t size, Checksum checksum) const {
        const auto found = std::lower_bound(sizes.begin(), sizes.end(), size);
        if (found == sizes.end() || *found != size) return kNowhere;
        auto it = bySize.begin() + (found - sizes.begin());
        const std::int64_t sum = checksum();
        for (; it != bySize.end() && it->size == size; ++it)
            if (it->checksum == sum) return it->at;
        return kNowhere;
    }
};

// `cancelled`, when given and set, ends the build early with an index that is not to be used.
SignatureIndex BuildSignatureIndex(const vantrell::Definitions& threats, const std::atomic<bool>* cancelled = nullptr) {
    SignatureIndex index;
    {
        // The values compared whole, counted first: the table is sized once, for them alone.
        size_t count = 0;
        size_t bytes = 0;
        for (size_t r = 0; r < threats.size(); ++r) {
            if (cancelled != nullptr && (r & 1023) == 0 && cancelled->load(std::memory_order_relaxed)) return index;
            const std::uint64_t listed = threats.ListedFields(r);
            for (int f = kFirstField; f < kLastField; ++f) {
                if (f == vantrell::FIELD_COMPANY_NAME_PART || ((listed >> f) & 1) == 0) continue;
                const auto values = threats.Values(r, static_cast<size_t>(f));
                count += values.size();
                for (size_t i = 0; i < values.size(); ++i) bytes += values[i].size();
            }
        }
        index.equal.Reserve(count, bytes);
    }
    if (threats.empty()) {
        index.firstError = Position{0, kFirstField, -1};
        index.error = win::RuntimeError(win::vbErrSubscriptOutOfRange, "CheckThreatFile", "Subscript out of range");
        return index;
    }
    std::string upper;
    for (long r = 0; r < static_cast<long>(threats.size()); ++r) {
        if (cancelled != nullptr && (r & 1023) == 0 && cancelled->load(std::memory_order_relaxed)) return index;
        for (int f = kFirstField; f <= kLastField; ++f) {
            const auto values = threats.Values(static_cast<size_t>(r), static_cast<size_t>(f));
            if (values.empty()) {
                index.firstError = Position{r, f, -1};
                index.error = win::RuntimeError(win::vbErrSubscriptOutOfRange, "CheckThreatFile", "Subscript out of range");
                index.SortSizes();
                return index;
            }
            for (long i = 0; i < static_cast<long>(values.size()); ++i) {
                if (values[i].empty()) continue;
                const Position at{r, f, i};
                if (f == vantrell::FIELD_FILE_CHECKSUM_SIZE) {
                    try {
                        const std::vector<std::string> parts = win::Split(values[i], vantrell::FIELD_PART_SEPARATOR);
                        if (parts.size() < 2) win::Raise(win::vbErrSubscriptOutOfRange, "CheckThreatFile", "Subscript out of range");
                        const std::int64_t checksum = WholeNumber(parts[0]);
                        const std::int64_t size = WholeNumber(parts[1]);
                        index.bySize.push_back({size, checksum, at});
                    } catch (const win::RuntimeError& e) {
                        index.firstError = at;
                        index.error = e;
                        index.SortSizes();
                return index;
                    }
                    continue;
                }
                upper.assign(values[i]);
                for (char& c : upper) c = win::ToUpperAscii(c);
                if (f == vantrell::FIELD_COMPANY_NAME_PART) {
                    index.AddPart(upper, at);
                } else {
                    index.equal.Add(f, upper, at);
                }
            }
        }
    }
    index.SortSizes();
    return index;
}

// The extension of a file's path, as the file system object's path texts give it, sought from
// the end: a file's name is short next to its path. A path the search cannot settle (a trailing
// separator, a drive's name and no separator) goes to those texts.
std::string_view ExtensionOf(std::string_view sFile) {
    for (std::size_t at = sFile.size(); at > 2; --at) {
        const char c = sFile[at - 1];
        if (c == '.') return sFile.substr(at);
        if (c == '\\' || c == '/') {
            if (at == sFile.size()) break;
            return {};
        }
    }
    return win::FileSystemObject::ExtensionIn(sFile);
}

// Whether the walk reads the file's version texts, by its extension. Without a copy of the name:
// the walk and its read-ahead ask it of every file they list.
bool ChecksVersion(std::string_view sFile) {
    const std::string_view extension = ExtensionOf(sFile);
    // Longer than the list of extensions, it is none of them.
    char upper[64];
    if (extension.size() > sizeof(upper)) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) upper[i] = win::ToUpperAscii(extension[i]);
    return IsExecutableExtension(std::string_view(upper, extension.size()));
}

// The length a walk leaves to the open of the file it reads: a file opened at once is measured by
// that open, not by a look before it.
constexpr std::int64_t kMeasuredByTheOpen = -2;

// The check of one file. `knownLength` is the length the listing gave, -1 to measure it, or
// kMeasuredByTheOpen; `ahead` and `aheadInfo`, what was read ahead of its version texts, when that
// still holds; `folder` and `name`, the walk's folder the file is listed in and its name there,
// `listedPlain` whether the listing found a plain file under it, and `measured`, when given,
// receives the length the file was checked with (-1 when not checked).
bool CheckFile(ScanEngine& engine, const std::string& sFile, std::int64_t knownLength, ScanEngine::Threats& Infected,
               const SignatureIndex& index, const WalkFolder::Read* ahead = nullptr,
               const vantrell::FILE_VERSION_INFO* aheadInfo = nullptr, WalkReadFolder* folder = nullptr,
               const std::string& name = {}, bool listedPlain = false, std::int64_t* measured = nullptr) {
    if (measured != nullptr) *measured = -1;
    if (!ChecksVersion(sFile)) return false;
    vantrell::FILE_VERSION_INFO read;
    if (ahead == nullptr && folder != nullptr) {
        // A plain file its listing found too short for a program's header has no texts: not opened.
        const bool tooShort = listedPlain && knownLength >= 0 && knownLength < win::kShortestVersionedFile;
        if (!tooShort) {
            const bool byTheOpen = knownLength == kMeasuredByTheOpen;
            struct stat opened {};
            std::exception_ptr error =
                modFileFolder::ReadFileInformation(folder->Get(), name, read, listedPlain, byTheOpen ? &opened : nullptr);
            if (byTheOpen) {
                // One that could not be opened is measured by a look, as a listing would have.
                struct stat looked {};
                if (opened.st_mode != 0)
                    knownLength = S_ISREG(opened.st_mode) ? static_cast<std::int64_t>(opened.st_size) : 0;
                else
                    knownLength = folder->Get().Stat(name, looked) && S_ISREG(looked.st_mode)
                                      ? static_cast<std::int64_t>(looked.st_size)
                                      : 0;
            }
            if (error) modFileFolder::ReportFileInformationError(sFile, std::move(error));
        }
        if (measured != nullptr) *measured = knownLength;
    } else if (ahead == nullptr) {
        modFileFolder::GetFileInformation(sFile, read);
    } else if (ahead->error) {
        modFileFolder::ReportFileInformationError(sFile, ahead->error);
    }
    const vantrell::FILE_VERSION_INFO& info = ahead != nullptr ? *aheadInfo : read;
    if (win::ToLower(info.CompanyName).find("microsoft") != std::string::npos) return false;
    if (engine.StopRequested()) return false;

    Position best = kNowhere;
    const std::string* texts[] = {&info.CompanyName, nullptr, &info.OriginalFileName, &info.InternalName,
                                  &info.ProductName, &info.FileDescription};
    for (int f = 0; f < 6; ++f) {
        if (texts[f] == nullptr || texts[f]->empty()) continue;
        if (const Position* at = index.equal.Find(kFirstField + f, win::ToUpper(*texts[f]))) best = std::min(best, *at);
    }
    if (!info.CompanyName.empty()) best = std::min(best, index.FirstPart(win::ToUpper(info.CompanyName)));
    if (!index.bySize.empty()) {
        const std::int64_t length = knownLength >= 0 ? knownLength : ScannedFile::LengthOf(sFile, "CheckThreatFile");
        best = std::min(best, index.FirstSized(length, [&] {
            return static_cast<std::int64_t>(modFileFolder::GetFileXorChecksum(sFile));
        }));
    }

    if (index.firstError < best) throw index.error;
    if (best == kNowhere) {
        win::DoEvents();
        return false;
    }
    long iThreat = 0;
    std::int16_t iItem = 0;
    const auto [record, field, item] = best;
    if (engine.AddItem2InfectedList(record, field, item, Infected, iThreat, iItem, sFile))
        engine.RaiseSpyFileFolderFound(iThreat, static_cast<std::int16_t>(field), iItem);
    win::DoEvents();
    return true;
}

// The walk lists every folder itself when it comes to it, so that it sees what the folder holds
// then; what was read ahead saves it only the reads of files that have not changed since.
void Walk(ScanEngine& engine, std::string Path, ScanEngine::Threats& Infected, bool bSubDirs, bool bCheckFolderSize,
          const SignatureIndex& index, WalkAhead* ahead) {
    if (engine.StopRequested()) return;
    vantrell::ErrorTrap trap("AdvancedSearchPathForThreats");
    trap.SetExtra("a Recursive File/Folder searching has failed at some point");
    if (Path.back() != '\\') Path += '\\';

    const std::unique_ptr<WalkFolder> readAhead = ahead != nullptr ? ahead->Take(Path) : nullptr;
    // What the read-ahead's thread held, the walk has let go of by now: its pages go back before
    // the folders left to list (often the largest) are listed.
    if (ahead != nullptr && ahead->Spent()) win::GiveBackFreedMemory();
    WalkFolderMatch match(readAhead.get());
    std::vector<std::string> subFolders;
    {
        // Its plain files and folders as the folder's read typed them: the walk looks only at the
        // files it checks, once each, in the folder held, by a look or by the open of a file it
        // reads. A folder the road from drive C: does not hold (a link on the way) is listed with
        // every entry looked up by the listing.
        WalkReadFolder held(Path);
        std::optional<WalkFolder::Listing> listed;
        if (held.Get().IsOpen())
            listed.emplace(Path, UINT32_MAX);
        else
            listed.emplace(Path);
        WalkFolder::Listing& listing = *listed;
        // The entry's name and path, in rooms kept for the folder: no allocation an entry.
        std::string name;
        std::string full;
        std::size_t longRun = 0;  // files read long enough for a program, one after another
        if (listing.Opened()) {
            do {
                const win::WIN32_FIND_DATA& data = listing.Entry();
                name.assign(data.cFileName, ::strnlen(data.cFileName, sizeof(data.cFileName)));
                if (name == ".") {
                    match.Folder(WalkFolder::WrittenOf(data));
                    continue;
                }
                if (name == "..") continue;
                full.assign(Path).append(name);
                trap.step([&] { engine.RaiseCurrentScannedFileFolder(full); });
                // Whether the entry is a folder, and a linked one, as a second query by path would
                // tell it.
                const std::uint32_t attributes = data.dwFileAttributes;
                if (!WalkFolder::IsFolder(attributes)) {
                    // A listing that looked the entry up gives its length and time alone.
                    WalkFolder::Stamp stamp{WalkFolder::LengthOf(data), WalkFolder::WrittenOf(data)};
                    bool plain = data.bPlainFile;
                    bool stamped = !WalkFolder::TypedOnly(data);
                    const bool checks = ChecksVersion(full);
                    // Its own look: the stamp a read ahead is held to (a listing that looked the
                    // entry up gives too little of it), and the length that spares opening a file too
                    // short for a program.
                    if (checks && ((!stamped && longRun < kLongRun) || match.Holds(name))) {
                        struct stat info {};
                        plain = held.Get().Stat(name, info) && S_ISREG(info.st_mode);
                        stamp = info.st_mode != 0 ? WalkFolder::StampOf(info) : WalkFolder::Stamp{};
                        stamped = true;
                    }
                    const std::int64_t length = stamp.length;
                    const WalkFolder::Read* read = stamped ? match.ReadOf(name, stamp) : nullptr;
                    // Within a run of files long enough to read, one with nothing read ahead is
                    // opened at once and measured by that open: a look first would only add a call.
                    std::int64_t measured = -1;
                    trap.step([&] {
                        CheckFile(engine, full, stamped ? length : kMeasuredByTheOpen, Infected, index, read,
                                  read != nullptr ? &match.Info(*read) : nullptr, &held, name, plain, &measured);
                    });
                    if (checks) {
                        const std::int64_t known = read != nullptr ? length : measured;
                        longRun = known >= win::kShortestVersionedFile ? longRun + 1 : 0;
                    }
                    vantrell::PacedYield();
                    continue;
                }
                // A linked folder is announced but never walked: it may lead anywhere, even to itself.
                if (!WalkFolder::IsWalkedFolder(attributes)) continue;
                win::DoEvents();
                if (engine.StopRequested()) return;
                subFolders.push_back(name);
            } while (listing.Next());
        }
    }
    if (!bSubDirs) return;
    for (const std::string& name : subFolders) {
        vantrell::PacedYield();
        // A folder weighed ahead small enough is entered: the walk then lists all of it afresh.
        if (bCheckFolderSize && !match.Small(name)) {
            bool tooBig = true;
            trap.step([&] { tooBig = WalkAhead::TooBig(modFileFolder::GetFolderSize(Path + name)); });
            if (tooBig) continue;
        }
        Walk(engine, Path + name + "\\", Infected, bSubDirs, bCheckFolderSize, index, ahead);
    }
}

// The index of the loaded definitions, made once for them (or taken from the build ahead).
std::shared_ptr<const SignatureIndex> IndexFor(const ScanEngine&) {
    return ModuleState().DBThreats.IndexOf<SignatureIndex>(
        [](const vantrell::Definitions& definitions) { return BuildSignatureIndex(definitions); });
}

}  // namespace

void ScanEngine::BuildSignatureIndexAhead() {
    ModuleState().DBThreats.BuildAhead<SignatureIndex>(
        [](const vantrell::Definitions& definitions, const std::atomic<bool>& cancelled) {
            return BuildSignatureIndex(definitions, &cancelled);
        });
}

void ScanEngine::StartWalkAhead() {
    std::vector<WalkAhead::Root> roots;
    if (IsCustomScan) {
        for (const std::string& sFolder : CustomFolders) roots.push_back({sFolder, true, false});
    } else {
        // As the walk will have them: the table is made again after the registry pass.
        const std::string sProgramFiles = win::ToUpper(modFileFolder::CleanDirString("%PF%"));
        for (const CommonFolder& slot : CommonFolderTable())
            roots.push_back({slot.sPath, slot.bSubFolders, IsDeepMode && win::ToUpper(slot.sPath) == sProgramFiles});
    }
    try {
        walkAhead_ = std::make_unique<WalkAhead>(std::move(roots),
                                                 [](const std::string& sFile) { return ChecksVersion(sFile); });
    } catch (const std::system_error&) {
        // Without a thread the walk reads every folder itself.
        walkAhead_.reset();
    }
}

void ScanEngine::AdvancedSearchPathForThreats(const std::string& Path, Threats& Infected, bool bSubDirs,
                                              bool bCheckFolderSize) {
    EventFlush flushOnReturn{*this};
    // An empty path would otherwise list the current drive's root.
    if (StopRequested() || Path.empty()) return;
    const auto index = IndexFor(*this);
    Walk(*this, Path, Infected, bSubDirs, bCheckFolderSize, *index, walkAhead_.get());
}

bool ScanEngine::CheckThreatFile(const std::string& sFile, Threats& Infected) {
    const auto index = IndexFor(*this);
    return CheckFile(*this, sFile, -1, Infected, *index);
}
