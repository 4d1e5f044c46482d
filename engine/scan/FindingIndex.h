#pragma once
// What the findings recorder looks up for every finding: the threat of a name among those found
// so far, and the locations already recorded for a threat. Walking every earlier finding instead
// made each finding cost as much as all before it. The index follows the caller's findings as
// they grow and is rebuilt from them whenever they differ from what it has seen.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/DefinitionRecords.h"

class FindingIndex {
public:
    using Threats = std::vector<vantrell::DB_THREAT>;

    // The last threat of `Infected` named `name`; -1 when there is none.
    long ThreatNamed(const Threats& Infected, const std::string& name);
    // Notes the name that threat `iThreat` of `Infected` has now.
    void Named(const Threats& Infected, std::size_t iThreat);

    // The location a finding of field `iField` (or an expansion entry of it) names, as Windows
    // compares locations: the path cleaned, separators folded, without regard to case. Empty for
    // a field whose findings are not locations on disk or in the registry (processes, cookies...).
    static std::string LocationOf(long iField, const std::string& sText);
    // The same for an item as the recorder stores it in a threat's field.
    static std::string StoredLocationOf(long iField, const std::string& sStored);

    // Whether threat `iThreat` of `Infected` holds a finding or sub-item at `location`.
    bool Holds(const Threats& Infected, std::size_t iThreat, const std::string& location);
    // Notes a location just recorded (as an item or a sub-item) for threat `iThreat`.
    void Note(const Threats& Infected, std::size_t iThreat, std::string location);

private:
    // The number of items and sub-items a threat record holds: what its locations were made of.
    static std::size_t ItemCount(const vantrell::DB_THREAT& threat);
    struct Locations {
        std::size_t items = 0;  // ItemCount of the record they were made of
        std::unordered_set<std::string> keys;
    };

    static void Rebuild(const vantrell::DB_THREAT& threat, Locations& known);
    Locations& LocationsOf(const Threats& Infected, std::size_t iThreat);

    const Threats* owner_ = nullptr;
    std::size_t named_ = 0;  // threats indexed by name
    std::unordered_map<std::string, std::size_t> byName_;
    std::vector<Locations> locations_;
};
