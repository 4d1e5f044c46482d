/*
 * Turns the memory fields of every definition record into lookup tables: exact names, four
 * version-info texts, checksum-and-size pairs keyed by size, and name fragments marked with '*'.
 * Each entry points back to its record, field and value index. The constructor builds the tables
 * once, and the const Match methods only read them. Those methods lowercase the process's texts,
 * look them up and sort the hits. Checksum values that cannot be parsed go into badValues_ and
 * match nothing.
 */
#include "engine/scan/MemoryMatcher.h"

#include <algorithm>
#include <climits>

#include "common/VBRuntime.h"
#include "os/types/Text.h"

namespace {

constexpr int kName = vantrell::FIELD_PROCESS_NAME;
constexpr int kFragment = vantrell::FIELD_PROCESS_FRAGMENT;
// The four version fields follow this one in order, and MatchVersionAndFile's texts[] array must
// keep that same order.
constexpr int kFirstVersion = vantrell::FIELD_PROCESS_COMPANY_NAME;
constexpr int kChecksum = vantrell::FIELD_PROCESS_CHECKSUM_SIZE;

// Gives nullopt when the field holds no values, so the record is skipped. The loops below read
// values only from index 1 upward.
std::optional<vantrell::Definitions::ValueList> ValuesOf(const vantrell::Definitions& definitions, std::size_t r,
                                                        int field) {
    const auto values = definitions.Values(r, static_cast<std::size_t>(field));
    if (values.empty()) return std::nullopt;
    return values;
}

// A whole number the way the definitions' numbers are converted: blanks around it allowed;
// anything else is a type mismatch, a number outside [lo, hi] an overflow.
long ReadWholeNumber(const std::string& piece, long lo, long hi) {
    const std::string t = VBRuntime::Trim(piece);
    std::size_t digits = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    // An empty text, or a lone sign such as "+", raises Type mismatch, and so does any character
    // other than a digit.
    if (digits == t.size() || t.find_first_not_of("0123456789", digits) != std::string::npos)
        win::Raise(win::vbErrTypeMismatch, "ScanMemory", "Type mismatch");
    // Leading zeros must not count towards the overflow test.
    const std::size_t first = std::min(t.find_first_not_of('0', digits), t.size());
    // With at most 12 significant digits stoll cannot overflow. For example, " 007 " trims to
    // "007": first is 2, one digit remains, and the result is 7.
    if (t.size() - first > 12) win::Raise(win::vbErrOverflow, "ScanMemory", "Overflow");
    // When the text is all zeros, first equals the size and the result is 0.
    long long n = first == t.size() ? 0 : std::stoll(t.substr(first));
    if (t[0] == '-') n = -n;
    // A number outside the range still raises Overflow. For example, "-40000" checked against the
    // short range ends below SHRT_MIN.
    if (n < lo || n > hi) win::Raise(win::vbErrOverflow, "ScanMemory", "Overflow");
    return static_cast<long>(n);
}

}  // namespace

MemoryMatcher::MemoryMatcher(const vantrell::Definitions& DBThreats, const std::function<void()>& step) {
    // About a tenth of a millisecond of building between two steps.
    constexpr std::size_t kRecordsPerStep = 256;
    const std::uint64_t generation = DBThreats.Generation();
    std::optional<MemoryMatch> lastName, lastVersion, lastFragment;
    for (std::size_t r = 0; r < DBThreats.size(); ++r) {
        // The step runs after records 255, 511 and so on.
        if (step && r % kRecordsPerStep == kRecordsPerStep - 1) {
            step();
            // A reload during the step: the values read so far are gone.
            if (DBThreats.Generation() != generation) throw vantrell::Definitions::Changed();
        }
        const long iRecord = static_cast<long>(r);
        auto add = [&](TextTable& table, int field, std::optional<MemoryMatch>& last) {
            const auto values = ValuesOf(DBThreats, r, field);
            if (!values) return;
            // The slot is recorded even when every value is empty, because the walk counts
            // placeholders too.
            last = MemoryMatch{iRecord, field, static_cast<long>(values->size()) - 1};
            for (std::size_t i = 1; i < values->size(); ++i) {
                if ((*values)[i].empty()) continue;
                table[win::ToLower((*values)[i])].push_back({iRecord, field, static_cast<long>(i)});
            }
        };
        add(names_, kName, lastName);
        for (int f = 0; f < 4; ++f) add(version_[f], kFirstVersion + f, lastVersion);

        // This pass shares lastVersion with the version fields and runs after them, so within one
        // record the checksum field's slot wins.
        if (const auto values = ValuesOf(DBThreats, r, kChecksum)) {
            lastVersion = MemoryMatch{iRecord, kChecksum, static_cast<long>(values->size()) - 1};
            for (std::size_t i = 1; i < values->size(); ++i) {
                const std::string_view value = (*values)[i];
                if (value.empty()) continue;
                try {
                    const auto pieces = win::Split(value, vantrell::FIELD_PART_SEPARATOR);
                    // The checksum is read before the piece count is checked, so a bad checksum
                    // reports its own error before Subscript out of range.
                    const long checksum = ReadWholeNumber(pieces[0], SHRT_MIN, SHRT_MAX);
                    if (pieces.size() < 2) win::Raise(win::vbErrSubscriptOutOfRange, "ScanMemory", "Subscript out of range");
                    const long size = ReadWholeNumber(pieces[1], INT32_MIN, INT32_MAX);
                    // Records are walked in ascending order, so this keeps the lowest record that
                    // has a readable value.
                    if (bySize_.empty()) firstChecksumRecord_ = iRecord;
                    bySize_[static_cast<std::int32_t>(size)].push_back(
                        {{iRecord, kChecksum, static_cast<long>(i)}, checksum});
                } catch (const win::RuntimeError& error) {
                    // Only this value is dropped; the record's other values are still read.
                    badValues_.push_back({iRecord, error});
                }
            }
        }

        if (const auto values = ValuesOf(DBThreats, r, kFragment)) {
            lastFragment = MemoryMatch{iRecord, kFragment, static_cast<long>(values->size()) - 1};
            for (std::size_t i = 1; i < values->size(); ++i) {
                const std::string_view value = (*values)[i];
                // A value counts as a fragment only when it starts or ends with '*'. Every '*' is
                // then removed, so "*ab*c" becomes "abc".
                if (value.empty() || (value.front() != '*' && value.back() != '*')) continue;
                std::string pattern;
                for (char c : value)
                    if (c != '*') pattern += win::ToLowerAscii(c);
                // Nothing but asterisks: a fragment of nothing names no process.
                if (pattern.empty()) continue;
                fragments_[pattern].push_back({iRecord, kFragment, static_cast<long>(i)});
                fragmentLengths_.push_back(pattern.size());
            }
        }
    }
    std::sort(fragmentLengths_.begin(), fragmentLengths_.end());
    fragmentLengths_.erase(std::unique(fragmentLengths_.begin(), fragmentLengths_.end()), fragmentLengths_.end());
    // The slot comes from the last pass in the walk that has any value: fragments first, then
    // version and checksum, then names.
    lastSlot_ = lastFragment ? lastFragment : lastVersion ? lastVersion : lastName;
}

void MemoryMatcher::Lookup(const TextTable& table, std::string_view lowered, std::vector<MemoryMatch>& out) {
    // An empty text never matches, even if some table holds an empty key.
    if (lowered.empty()) return;
    const auto found = table.find(lowered);
    if (found != table.end()) out.insert(out.end(), found->second.begin(), found->second.end());
}

std::vector<MemoryMatch> MemoryMatcher::MatchNames(const vantrell::PROCESS_INFO& process) const {
    std::vector<MemoryMatch> out;
    const std::string name = win::ToLower(process.sName);
    const std::string original = win::ToLower(process.FileInfo.OriginalFileName);
    Lookup(names_, name, out);
    // When the two names are equal the second lookup is skipped; otherwise every match would be
    // added twice.
    if (original != name) Lookup(names_, original, out);
    // MemoryMatch orders by record, then field, then index, which is the order the definitions
    // list them in.
    std::sort(out.begin(), out.end());
    return out;
}

bool MemoryMatcher::IsNameListed(std::string_view sName) const {
    return !sName.empty() && names_.find(win::ToLower(sName)) != names_.end();
}

std::vector<MemoryMatch> MemoryMatcher::MatchVersionAndFile(
    const vantrell::PROCESS_INFO& process, const std::function<std::optional<std::int64_t>()>& fileSize,
    const std::function<std::uint8_t()>& checksum) const {
    std::vector<MemoryMatch> out;
    const vantrell::FILE_VERSION_INFO& info = process.FileInfo;
    const std::string* texts[4] = {&info.CompanyName, &info.InternalName, &info.ProductName, &info.FileDescription};
    for (int f = 0; f < 4; ++f) Lookup(version_[f], win::ToLower(*texts[f]), out);
    if (!bySize_.empty()) {
        const std::optional<std::int64_t> size = fileSize();
        // When the size is unknown or above INT32_MAX, the checksum values are skipped.
        if (size && *size <= INT32_MAX) {
            const auto found = bySize_.find(static_cast<std::int32_t>(*size));
            if (found != bySize_.end()) {
                // The checksum is computed only when some value has this exact size.
                const long sum = checksum();
                for (const Checksum& c : found->second)
                    if (c.checksum == sum) out.push_back(c.match);
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<MemoryMatch> MemoryMatcher::MatchFragments(std::string_view sName) const {
    std::vector<MemoryMatch> out;
    if (fragments_.empty()) return out;
    const std::string name = win::ToLower(sName);
    // For each fragment length up to the name's length, every substring of that length is looked
    // up. For example, with the name "abcd" and lengths {2,5}, the lookups are "ab", "bc" and
    // "cd", and the loop stops at 5.
    for (std::size_t length : fragmentLengths_) {
        if (length > name.size()) break;
        for (std::size_t at = 0; at + length <= name.size(); ++at)
            Lookup(fragments_, std::string_view(name).substr(at, length), out);
    }
    std::sort(out.begin(), out.end());
    // One fragment can occur at several positions, so its duplicate matches are removed.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}
