/*
 * Keeps two caches over one caller's vector of threats: a map from each name to its last index,
 * filled up to `named_`, and a set of locations per threat. Both are bound to the vector's address
 * in `owner_`; a different vector, or one shorter than what was indexed, clears them all. Each
 * location set records the item count it was built from, so a record that no longer matches that
 * count is rebuilt before it is used.
 */
#include "engine/scan/FindingIndex.h"

#include "common/ScanEngineFormatters.h"
#include "common/modFileFolder.h"
#include "os/machine/Paths.h"
#include "os/types/Text.h"

namespace {

using ScanEngineFormat::kPartMarker;

// Only these kinds give a location; any other field gives "", which Holds, Note and Rebuild skip.
bool IsPlace(long iField) {
    // A digest match names its file as the path fields do.
    if (iField == vantrell::FIELD_FILE_PATH_SIZE_MD5) return true;
    const std::string kind = ScanEngineFormat::GetFieldLocationKind(static_cast<int>(iField));
    return kind == "File" || kind == "Folder" || kind == "Registry String" || kind == "Registry Value" ||
           kind == "Registry Key" || kind == "Registry Default Value";
}

}  // namespace

long FindingIndex::ThreatNamed(const Threats& Infected, const std::string& name) {
    // A shrunken vector could leave indexes past its end, so the index starts over.
    if (owner_ != &Infected || named_ > Infected.size()) {
        owner_ = &Infected;
        named_ = 0;
        byName_.clear();
        locations_.clear();
    }
    for (; named_ < Infected.size(); ++named_) Named(Infected, named_);
    const auto it = byName_.find(name);
    if (it == byName_.end()) return -1;
    // The stored index is checked against the record, since a record may be renamed without Named
    // being called.
    if (it->second < Infected.size() && Infected[it->second].Name == name) return static_cast<long>(it->second);
    // Renamed behind the index: index them all again.
    named_ = 0;
    byName_.clear();
    for (; named_ < Infected.size(); ++named_) Named(Infected, named_);
    const auto again = byName_.find(name);
    return again == byName_.end() ? -1 : static_cast<long>(again->second);
}

void FindingIndex::Named(const Threats& Infected, size_t iThreat) {
    if (iThreat >= Infected.size()) return;
    auto [it, added] = byName_.try_emplace(Infected[iThreat].Name, iThreat);
    // The larger index wins, so ThreatNamed answers with the last threat of a name.
    if (!added && it->second < iThreat) it->second = iThreat;
}

std::string FindingIndex::LocationOf(long iField, const std::string& sText) {
    if (!IsPlace(iField)) return "";
    std::string text = sText;
    // A registry value is its key and its name, whichever field found it: the text its data holds
    // (17) and a matched entry's marker (12) name no other place.
    if (iField == vantrell::FIELD_REG_VALUE_DATA) {
        // Keeps the text up to the second separator: "key", separator, "name", separator, "data"
        // becomes "key", separator, "name", which is then folded to "key=name".
        const size_t name = text.find(vantrell::FIELD_PART_SEPARATOR);
        if (name != std::string::npos) text = text.substr(0, text.find(vantrell::FIELD_PART_SEPARATOR, name + 1));
    } else if (iField == vantrell::FIELD_REG_STRING) {
        const size_t marker = text.find(kPartMarker);
        if (marker != std::string::npos) {
            const std::string name = text.substr(marker + kPartMarker.size());
            // "key", marker, "name" becomes "key=name"; a marker with nothing after it leaves just
            // "key".
            text = name.empty() ? text.substr(0, marker) : text.substr(0, marker) + "=" + name;
        }
    }
    for (char& c : text)
        if (c == vantrell::FIELD_PART_SEPARATOR) c = '=';
    text = win::ToUpper(modFileFolder::CleanDirString(text));
    // Without a normal form, trailing backslashes are dropped, but a lone "\" stays.
    if (const auto normal = win::NormalizeWindowsPath(text)) return *normal;
    while (text.size() > 1 && text.back() == '\\') text.pop_back();
    return text;
}

std::string FindingIndex::StoredLocationOf(long iField, const std::string& sStored) {
    if (iField >= vantrell::FIELD_UNUSED_38 && iField <= vantrell::FIELD_REG_VALUE_WILDCARD)
        return LocationOf(iField, sStored);
    // With no '|', find gives npos and the whole text is kept.
    if (iField == vantrell::FIELD_FILE_PATH_SIZE_MD5) return LocationOf(iField, sStored.substr(0, sStored.find('|')));
    const size_t marker = sStored.find(kPartMarker);
    // The location starts three characters after the marker begins.
    if (marker != std::string::npos) return LocationOf(iField, sStored.substr(marker + 3));
    return LocationOf(iField, sStored);
}

size_t FindingIndex::ItemCount(const vantrell::DB_THREAT& threat) {
    size_t count = threat.tSubItems.size();
    for (const auto& field : threat.Fields) count += field.sValues.size();
    return count;
}

void FindingIndex::Rebuild(const vantrell::DB_THREAT& threat, Locations& known) {
    known.keys.clear();
    for (size_t f = 0; f < threat.Fields.size(); ++f)
        for (const auto& stored : threat.Fields[f].sValues)
            if (auto key = StoredLocationOf(static_cast<long>(f), stored); !key.empty()) known.keys.insert(std::move(key));
    for (const auto& sub : threat.tSubItems)
        if (auto key = LocationOf(sub.iType, sub.sPath); !key.empty()) known.keys.insert(std::move(key));
    known.items = ItemCount(threat);
}

FindingIndex::Locations& FindingIndex::LocationsOf(const Threats& Infected, size_t iThreat) {
    // Binds the caches to this vector first, clearing them if they came from another.
    if (owner_ != &Infected) ThreatNamed(Infected, "");
    if (locations_.size() <= iThreat) locations_.resize(iThreat + 1);
    return locations_[iThreat];
}

bool FindingIndex::Holds(const Threats& Infected, size_t iThreat, const std::string& location) {
    if (location.empty() || iThreat >= Infected.size()) return false;
    Locations& known = LocationsOf(Infected, iThreat);
    if (known.items != ItemCount(Infected[iThreat])) Rebuild(Infected[iThreat], known);
    return known.keys.count(location) != 0;
}

void FindingIndex::Note(const Threats& Infected, size_t iThreat, std::string location) {
    if (iThreat >= Infected.size()) return;
    Locations& known = LocationsOf(Infected, iThreat);
    // Counts are extended only when exactly one item came since: from 4 items to a record of 5,
    // the new location is added; a record of 7 is rebuilt, and the rebuild already holds this
    // location.
    if (known.items + 1 != ItemCount(Infected[iThreat])) return Rebuild(Infected[iThreat], known);
    // A set counted at zero items is made of nothing, so anything it held is dropped.
    if (known.items == 0) known.keys.clear();
    ++known.items;
    if (!location.empty()) known.keys.insert(std::move(location));
}
