#pragma once
// MemoryMatcher: the memory definitions of DBThreats as lookup tables, built once per scan, so that
// matching one process costs a few hash lookups whatever the number of definitions. Matches come
// back in the order the definitions list them (definition, field, value), which is the order the
// memory scan records them in.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/Definitions.h"
#include "engine/platform/ProcessInfo.h"
#include "os/types/RuntimeError.h"

// One value of one definition: DBThreats(iRecord).Fields(iField).sValues(iIndex).
struct MemoryMatch {
    long iRecord = 0;
    int iField = 0;
    long iIndex = 0;
    friend bool operator==(const MemoryMatch&, const MemoryMatch&) = default;
    friend auto operator<=>(const MemoryMatch&, const MemoryMatch&) = default;
};

// A checksum-and-size value that cannot be read; it matches nothing.
struct MemoryValueError {
    long iRecord = 0;
    win::RuntimeError error;
};

class MemoryMatcher {
public:
    // `step`, when given, runs between every few hundred definitions (where the scan yields); when
    // the definitions changed during it, the build throws vantrell::Definitions::Changed.
    explicit MemoryMatcher(const vantrell::Definitions& DBThreats, const std::function<void()>& step = {});

    // Field 15: equal to the process's name or to its OriginalFileName, without regard to case.
    std::vector<MemoryMatch> MatchNames(const vantrell::PROCESS_INFO& process) const;
    // Field 15 against the name alone (the start-up check).
    bool IsNameListed(std::string_view sName) const;
    // Fields 45 to 49. `fileSize` is asked only when checksum-and-size values exist (nullopt: the
    // size could not be read), `checksum` only when some value has the file's size.
    std::vector<MemoryMatch> MatchVersionAndFile(const vantrell::PROCESS_INFO& process,
                                                 const std::function<std::optional<std::int64_t>()>& fileSize,
                                                 const std::function<std::uint8_t()>& checksum) const;
    // Field 44: fragments with a leading or trailing "*", contained in the name without regard to case.
    std::vector<MemoryMatch> MatchFragments(std::string_view sName) const;

    bool HasChecksumValues() const { return !bySize_.empty(); }
    // The first definition holding a readable checksum-and-size value.
    long FirstChecksumRecord() const { return firstChecksumRecord_; }
    const std::vector<MemoryValueError>& BadValues() const { return badValues_; }
    // The last value (empty placeholders included) a value-by-value walk of the three passes would
    // visit; none when the definitions hold no memory field at all.
    const std::optional<MemoryMatch>& LastSlot() const { return lastSlot_; }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using TextTable = std::unordered_map<std::string, std::vector<MemoryMatch>, TextHash, std::equal_to<>>;
    struct Checksum {
        MemoryMatch match;
        long checksum = 0;
    };

    static void Lookup(const TextTable& table, std::string_view lowered, std::vector<MemoryMatch>& out);

    TextTable names_;
    TextTable version_[4];  // fields 45 to 48
    std::unordered_map<std::int32_t, std::vector<Checksum>> bySize_;
    long firstChecksumRecord_ = 0;
    TextTable fragments_;
    std::vector<std::size_t> fragmentLengths_;  // distinct, ascending
    std::vector<MemoryValueError> badValues_;
    std::optional<MemoryMatch> lastSlot_;
};
