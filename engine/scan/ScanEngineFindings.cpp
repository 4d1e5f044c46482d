// The findings recorder: one finding goes into the caller's Infected, the results recordset and the
// session log together; a found folder or registry key is expanded into its entries as sub-items.
#include <algorithm>
#include <exception>
#include <utility>

#include "common/ScanEngineFormatters.h"
#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderLists.h"
#include "common/modRegEnum.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/modMain.h"
#include "engine/scan/FindingIndex.h"
#include "engine/scan/ScanEngine.h"
#include "os/types/Text.h"

using modMain::GetLangMessage;
using vantrell::DB_THREAT;
using vantrell::SUB_ITEM;

namespace {

using ScanEngineFormat::kPartMarker;

std::string Shown(const std::string& text) {
    return VBRuntime::Replace(text, std::string(1, vantrell::FIELD_PART_SEPARATOR), "=");
}

// The level code in the first two characters of a definition's Level, as the language converts
// text to a number: blanks around it are allowed, anything else is a type mismatch.
std::int16_t LevelCode(const std::string& sLevel) {
    const std::string t = VBRuntime::Trim(sLevel.substr(0, 2));
    if (t.empty() || t == "-" || t == "+" || t.find_first_not_of("+-0123456789") != std::string::npos ||
        t.find_first_of("+-", 1) != std::string::npos)
        win::Raise(win::vbErrTypeMismatch, "AddItem2InfectedList", "Type mismatch");
    return static_cast<std::int16_t>(std::stoi(t));
}

void Increment(std::int16_t& counter) {
    if (counter == INT16_MAX) win::Raise(win::vbErrOverflow, "AddItem2InfectedList", "Overflow");
    ++counter;
}

void Require(const ADODB::RecordsetPtr& rows) {
    if (!rows) win::Raise(win::vbErrObjectVariableNotSet, "AddItem2InfectedList", "Object variable or With block variable not set");
}

bool IsRegistryPatternField(long iField) {
    return iField >= vantrell::FIELD_UNUSED_38 && iField <= vantrell::FIELD_REG_VALUE_WILDCARD;
}

// The text stored for the finding: the found item for the pattern fields, the definition's value
// when nothing else was found, else both (a size-and-digest entry with the file it checked).
std::string StoredTextOf(long iField, const std::string& value, const std::string& sPath) {
    if (IsRegistryPatternField(iField)) return sPath;
    if (sPath.empty()) return value;
    return value + kPartMarker + sPath;
}

// The child row's text.
std::string SubItemTextOf(long iField, const std::string& cleaned, const std::string& sPath) {
    if (IsRegistryPatternField(iField)) return Shown(sPath);
    if (iField == vantrell::FIELD_FILE_PATH_SIZE_MD5 && sPath.empty()) return cleaned.substr(0, cleaned.find('|'));
    if (sPath.empty()) return Shown(cleaned);
    return Shown(sPath);
}

}  // namespace

// One finding being recorded. One trap for the whole procedure: a failing step is logged and the
// next one runs. A missing element (subscript out of range) is passed over silently.
struct ScanEngine::Finding {
    Finding(const std::string& sName, DB_THREAT& t, long i, std::int16_t f)
        : threat(t), index(i), field(f) {
        trap.SetExtra("Can not Add Spy item to the infected list: Threat Name:" + sName);
        trap.PassOverSilently(win::vbErrSubscriptOutOfRange);
    }
    template <class F>
    bool Step(F&& statement) {
        return trap.step(std::forward<F>(statement));
    }

    vantrell::ErrorTrap trap{"AddItem2InfectedList"};
    DB_THREAT& threat;
    const long index;           // the threat's in Infected
    const std::int16_t field;   // the definition's field found
    std::int16_t item = 0;      // the stored item's index
};

bool ScanEngine::AddItem2InfectedList(long iRecord, long iField, long iIndex, Threats& Infected, long& iThreat,
                                      std::int16_t& iItem, const std::string& sPath) {
    if (Infected.empty()) Infected.emplace_back();
    const auto& DBThreats = ModuleState().DBThreats;
    // An index outside the definitions reads nothing and records nothing.
    if (iRecord < 0 || iRecord >= static_cast<long>(DBThreats.size())) return true;
    // Copies of what is used: the steps below write logs and rows, and the definitions may change
    // meanwhile.
    const size_t r = static_cast<size_t>(iRecord);
    struct {
        std::string Name, type, Level, Action, Desc;
    } const def{std::string(DBThreats.Name(r)), std::string(DBThreats.Type(r)), std::string(DBThreats.Level(r)),
                std::string(DBThreats.Action(r)), std::string(DBThreats.Desc(r))};
    const size_t defFieldCount = DBThreats.FieldCount(r);

    const auto values = iField >= 0 ? DBThreats.Values(r, static_cast<size_t>(iField)) : vantrell::Definitions::ValueList();
    const bool hasValue = iIndex >= 0 && iIndex < static_cast<long>(values.size());
    const std::string value = hasValue ? std::string(values[static_cast<size_t>(iIndex)]) : "";

    // The threat's record: the last one of the same name, or element 0 while it is empty.
    bool isNew = false;
    const long index = ThreatRecordFor(Infected, def.Name, isNew);
    Finding finding(def.Name, Infected[static_cast<size_t>(index)], index, static_cast<std::int16_t>(iField));
    DB_THREAT& threat = finding.threat;
    auto step = [&](auto&& statement) { return finding.Step(statement); };

    // A location this threat was found at already (by another field, or spelt in another case)
    // is not recorded again: removing it twice would fail the second time.
    const std::string stored = StoredTextOf(iField, value, sPath);
    std::string location = FindingIndex::StoredLocationOf(iField, stored);
    if (!isNew && findings_.Holds(Infected, static_cast<size_t>(index), location)) return false;

    std::string sLevelName;
    std::string sAction;
    step([&] {
        sLevelName = def.Level.empty() ? GetLangMessage("70", "High") : GetLevelName(LevelCode(def.Level));
    });
    step([&] { sAction = GetRecommendedAction(sLevelName); });

    if (isNew) {
        // A new threat gets its parent row and its heading block.
        AddThreatRow(finding, def.Name, sLevelName, sAction, def.Desc);
    }

    // The threat's texts, every time.
    threat.Name = def.Name;
    threat.Action = def.Action;
    threat.Desc = def.Desc;
    threat.Level = def.Level;
    threat.type = def.type;
    findings_.Named(Infected, static_cast<size_t>(index));
    step([&] { Increment(threat.iInfectedLocations); });

    // The chapter of the parent row added last.
    step([&] {
        Require(ResultsRecordset);
        ThreatItemsRecordset = ResultsRecordset->Fields("Threat").Value().AsRecordset();
    });

    // The item line always shows the definition's value.
    std::string cleaned;
    step([&] { cleaned = modFileFolder::CleanDirString(value); });
    LoggString("\t" + FormatSubItemText(cleaned, GetFieldLocationClass(iField)));

    // The stored text and the child row's text.
    const std::string subItem = SubItemTextOf(iField, cleaned, sPath);
    if (threat.Fields.size() < defFieldCount) threat.Fields.resize(defFieldCount);
    const bool fieldExists = iField >= 0 && iField < static_cast<long>(threat.Fields.size());
    // A field the definition does not have stores nothing (and leaves iItem as it was).
    std::vector<std::string>* items = fieldExists ? &threat.Fields[static_cast<size_t>(iField)].sValues : nullptr;
    if (items) {
        items->push_back(stored);
        findings_.Note(Infected, static_cast<size_t>(index), std::move(location));
    }

    // The child row goes in through the chapter of the current parent row; its ItemID relates it.
    AddChildRow(finding, subItem);

    // The finding becomes the current threat and item.
    iThreat = index;
    if (items) iItem = static_cast<std::int16_t>(items->size() - 1);
    finding.item = iItem;

    // A found folder or key is expanded into what it holds.
    const std::string kind = GetFieldLocationKind(finding.field);
    if (kind == "Folder")
        ExpandFoundFolder(finding, Infected, stored);
    else if (kind == "Registry String" || kind == "Registry Key")
        ExpandFoundKey(finding, Infected, stored, kind == "Registry String");
    return true;
}

long ScanEngine::ThreatRecordFor(Threats& Infected, const std::string& sName, bool& isNew) {
    long index = findings_.ThreatNamed(Infected, sName);
    isNew = index < 0;
    if (Infected[0].Name.empty()) {
        index = 0;
        isNew = true;
    } else if (isNew) {
        // A threat per definition at most: room for them all at once instead of a copy of every
        // record found so far at each doubling (memory that is only reserved costs nothing).
        if (Infected.size() == Infected.capacity())
            Infected.reserve(std::max(2 * Infected.size(), ModuleState().DBThreats.size() + 1));
        Infected.emplace_back();
        index = static_cast<long>(Infected.size()) - 1;
    }
    return index;
}

void ScanEngine::AddThreatRow(Finding& finding, const std::string& sName, const std::string& sLevelName,
                              const std::string& sAction, const std::string& sDesc) {
    finding.Step([&] { Require(ResultsRecordset); ResultsRecordset->AddNew(); });
    finding.Step([&] { Require(ResultsRecordset); ResultsRecordset->Fields("ID").SetValue(finding.index); });
    finding.Step([&] { Require(ResultsRecordset); ResultsRecordset->Fields("Threat_Name").SetValue(sName); });
    finding.Step([&] { Require(ResultsRecordset); ResultsRecordset->Fields("Level").SetValue(sLevelName); });
    finding.Step([&] { Require(ResultsRecordset); ResultsRecordset->Fields("Recommended_Action").SetValue(sAction); });
    LoggString("\r\n\r\n");
    LoggString(GetLangMessage("51", "Spyware Name:") + " " + sName);
    LoggString(GetLangMessage("53", "Spyware Level:") + " " + sLevelName);
    LoggString(GetLangMessage("54", "Spyware Description:") + " " + sDesc);
    LoggString(GetLangMessage("55", "Recommended Action:") + " " + sAction);
    LoggString(GetLangMessage("56", "SubItems detected:") + " ");
}

void ScanEngine::AddChildRow(Finding& finding, const std::string& text) {
    finding.Step([&] {
        Require(ThreatItemsRecordset);
        ThreatItemsRecordset->AddNew({"ItemID", "SubItem"}, {ADODB::Variant(finding.index), ADODB::Variant(text)});
    });
}

bool ScanEngine::Holds(Finding& finding, const Threats& Infected, const std::string& text) {
    return findings_.Holds(Infected, static_cast<size_t>(finding.index), FindingIndex::LocationOf(finding.field, text));
}

SUB_ITEM* ScanEngine::AddSubItem(Finding& finding, Threats& Infected, const std::string& text) {
    DB_THREAT& threat = finding.threat;
    if (!finding.Step([&] { Increment(threat.iNumberOfSubitems); })) return nullptr;
    threat.tSubItems.push_back(SUB_ITEM{finding.field, text});
    findings_.Note(Infected, static_cast<size_t>(finding.index), FindingIndex::LocationOf(finding.field, text));
    return &threat.tSubItems.back();
}

void ScanEngine::ExpandFoundFolder(Finding& finding, Threats& Infected, const std::string& stored) {
    std::string folder;
    if (stored.find(kPartMarker) != std::string::npos)
        folder = VBRuntime::Split(stored, kPartMarker)[1];
    else
        finding.Step([&] { folder = modFileFolder::CleanDirString(stored); });
    std::string list;
    // Without the flag that lists the direct sub-folders once more ahead of the rest: each entry of
    // the tree becomes one sub-item, a sub-folder not twice.
    finding.Step([&] { list = modFileFolder::GetAllFilesFolders(folder, false, false); });
    if (list.empty()) return;
    for (const std::string& entry : VBRuntime::Split(list, "*")) {
        if (VBRuntime::Trim(entry).empty()) continue;
        // A place of the tree this threat was found at already, as an item or through another
        // folder's expansion, is not listed again.
        if (Holds(finding, Infected, entry)) continue;
        finding.Step([&] { RaiseSpyFileFolderFound(finding.index, finding.field, finding.item); });
        SUB_ITEM* sub = AddSubItem(finding, Infected, entry);
        LoggString("\t" + entry);
        AddChildRow(finding, entry);
        bool isFolder = false;
        finding.Step([&] { isFolder = FSO().FolderExists(entry); });
        if (sub) sub->iType = isFolder ? finding.field : static_cast<std::int16_t>(finding.field - 1);
    }
}

void ScanEngine::ExpandFoundKey(Finding& finding, Threats& Infected, const std::string& stored, bool bString) {
    std::string key;
    if (bString) {
        const auto parts = VBRuntime::Split(stored, kPartMarker);
        if (parts.size() < 3 || !parts[2].empty() || parts[1].empty()) return;
        key = parts[1];
    } else {
        key = stored;
        if (key.empty()) return;
    }
    std::vector<std::string> keys{key};
    vantrell::REG_ENTRIES entries(1);
    finding.Step([&] { modReg::EnumerateAllRegKeys_Values(keys, entries); });
    if (entries.empty()) return;
    for (const auto& entry : entries) {
        if (entry.sItem[0].empty()) continue;
        std::string text;
        if (bString)
            text = entry.sItem[0] + "=" + entry.sItem[2];
        else
            text = entry.sItem[1].empty() ? entry.sItem[0] : entry.sItem[0] + "=" + entry.sItem[1];
        if (Holds(finding, Infected, text)) continue;
        finding.Step([&] { RaiseSpyRegItemFound(finding.index, finding.field, finding.item); });
        AddSubItem(finding, Infected, text);
        LoggString("\t" + text);
        AddChildRow(finding, text);
    }
}
