// The findings recorder: one finding goes into the caller's Infected, the results recordset and the
// session log together; a found folder or registry key is expanded into its entries as sub-items.
#include <exception>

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

const std::string kPartMarker{ScanEngineFormat::kFoundItemSeparator};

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

}  // namespace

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

    // One trap for the whole procedure: a failing step is logged and the next one runs. A missing
    // element (subscript out of range) is passed over silently.
    vantrell::ErrorTrap trap("AddItem2InfectedList");
    trap.SetExtra("Can not Add Spy item to the infected list: Threat Name:" + def.Name);
    trap.PassOverSilently(win::vbErrSubscriptOutOfRange);
    auto step = [&](auto&& statement) { return trap.step(statement); };
    auto requireRows = [&] {
        if (!ResultsRecordset) win::Raise(win::vbErrObjectVariableNotSet, "AddItem2InfectedList", "Object variable or With block variable not set");
    };
    auto requireItems = [&] {
        if (!ThreatItemsRecordset)
            win::Raise(win::vbErrObjectVariableNotSet, "AddItem2InfectedList", "Object variable or With block variable not set");
    };

    const auto values = iField >= 0 ? DBThreats.Values(r, static_cast<size_t>(iField)) : vantrell::Definitions::ValueList();
    const bool hasValue = iIndex >= 0 && iIndex < static_cast<long>(values.size());
    const std::string value = hasValue ? std::string(values[static_cast<size_t>(iIndex)]) : "";

    // 1. The threat's record: the last one of the same name, or element 0 while it is empty.
    long index = findings_.ThreatNamed(Infected, def.Name);
    bool isNew = index < 0;
    if (Infected[0].Name.empty()) {
        index = 0;
        isNew = true;
    } else if (isNew) {
        Infected.emplace_back();
        index = static_cast<long>(Infected.size()) - 1;
    }
    DB_THREAT& threat = Infected[static_cast<size_t>(index)];

    // A location this threat was found at already (by another field, or spelt in another case)
    // is not recorded again: removing it twice would fail the second time.
    std::string storedText;
    if (iField >= vantrell::FIELD_UNUSED_38 && iField <= vantrell::FIELD_REG_VALUE_WILDCARD)
        storedText = sPath;
    else if (iField == vantrell::FIELD_FILE_PATH_SIZE_MD5 || sPath.empty())
        storedText = value;
    else
        storedText = value + kPartMarker + sPath;
    std::string location = FindingIndex::StoredLocationOf(iField, storedText);
    if (!isNew && findings_.Holds(Infected, static_cast<size_t>(index), location)) return false;

    std::string sLevelName;
    std::string sAction;
    step([&] {
        sLevelName = def.Level.empty() ? GetLangMessage("70", "High") : GetLevelName(LevelCode(def.Level));
    });
    step([&] { sAction = GetRecommendedAction(sLevelName); });

    if (isNew) {
        // 3. The parent row, 4. the heading block.
        step([&] { requireRows(); ResultsRecordset->AddNew(); });
        step([&] { requireRows(); ResultsRecordset->Fields("ID").SetValue(index); });
        step([&] { requireRows(); ResultsRecordset->Fields("Threat_Name").SetValue(def.Name); });
        step([&] { requireRows(); ResultsRecordset->Fields("Level").SetValue(sLevelName); });
        step([&] { requireRows(); ResultsRecordset->Fields("Recommended_Action").SetValue(sAction); });
        LoggString("\r\n\r\n");
        LoggString(GetLangMessage("51", "Spyware Name:") + " " + def.Name);
        LoggString(GetLangMessage("53", "Spyware Level:") + " " + sLevelName);
        LoggString(GetLangMessage("54", "Spyware Description:") + " " + def.Desc);
        LoggString(GetLangMessage("55", "Recommended Action:") + " " + sAction);
        LoggString(GetLangMessage("56", "SubItems detected:") + " ");
    }

    // 5. The threat's texts, every time.
    threat.Name = def.Name;
    threat.Action = def.Action;
    threat.Desc = def.Desc;
    threat.Level = def.Level;
    threat.type = def.type;
    findings_.Named(Infected, static_cast<size_t>(index));
    step([&] { Increment(threat.iInfectedLocations); });

    // 6. The chapter of the parent row added last.
    step([&] {
        requireRows();
        ThreatItemsRecordset = ResultsRecordset->Fields("Threat").Value().AsRecordset();
    });

    // 7. The item line always shows the definition's value.
    std::string cleaned;
    step([&] { cleaned = modFileFolder::CleanDirString(value); });
    LoggString("\t" + FormatSubItemText(cleaned, GetFieldLocationClass(iField)));

    // 8. The stored text and the child row's text.
    const std::string& stored = storedText;
    std::string subItem;
    if (iField >= vantrell::FIELD_UNUSED_38 && iField <= vantrell::FIELD_REG_VALUE_WILDCARD)
        subItem = Shown(sPath);
    else if (iField == vantrell::FIELD_FILE_PATH_SIZE_MD5)
        subItem = cleaned.substr(0, cleaned.find('|'));
    else if (sPath.empty())
        subItem = Shown(cleaned);
    else
        subItem = Shown(sPath);
    if (threat.Fields.size() < defFieldCount) threat.Fields.resize(defFieldCount);
    const bool fieldExists = iField >= 0 && iField < static_cast<long>(threat.Fields.size());
    // A field the definition does not have stores nothing (and leaves iItem as it was).
    std::vector<std::string>* items = fieldExists ? &threat.Fields[static_cast<size_t>(iField)].sValues : nullptr;
    if (items) {
        items->push_back(stored);
        findings_.Note(Infected, static_cast<size_t>(index), std::move(location));
    }

    // 9. The child row goes in through the chapter of the current parent row; its ItemID relates it.
    auto addChild = [&](const std::string& text) {
        step([&] {
            requireItems();
            ThreatItemsRecordset->AddNew({"ItemID", "SubItem"}, {ADODB::Variant(index), ADODB::Variant(text)});
        });
    };
    addChild(subItem);

    // 10.
    iThreat = index;
    if (items) iItem = static_cast<std::int16_t>(items->size() - 1);

    // 11. Expansion of a found folder or key.
    const std::int16_t field16 = static_cast<std::int16_t>(iField);
    const std::string kind = GetFieldLocationKind(field16);
    auto addSubItem = [&](const std::string& text, std::int16_t type) -> SUB_ITEM* {
        if (!step([&] { Increment(threat.iNumberOfSubitems); })) return nullptr;
        threat.tSubItems.push_back(SUB_ITEM{type, text});
        findings_.Note(Infected, static_cast<size_t>(index), FindingIndex::LocationOf(type, text));
        return &threat.tSubItems.back();
    };

    if (kind == "Folder") {
        std::string folder;
        if (stored.find(kPartMarker) != std::string::npos)
            folder = VBRuntime::Split(stored, kPartMarker)[1];
        else
            step([&] { folder = modFileFolder::CleanDirString(stored); });
        std::string list;
        // Without the flag that lists the direct sub-folders once more ahead of the rest: each
        // entry of the tree becomes one sub-item, a sub-folder not twice.
        step([&] { list = modFileFolder::GetAllFilesFolders(folder, false, false); });
        if (list.empty()) return true;
        for (const std::string& entry : VBRuntime::Split(list, "*")) {
            if (VBRuntime::Trim(entry).empty()) continue;
            step([&] { RaiseSpyFileFolderFound(iThreat, field16, iItem); });
            SUB_ITEM* sub = addSubItem(entry, field16);
            LoggString("\t" + entry);
            addChild(entry);
            bool isFolder = false;
            step([&] { isFolder = FSO().FolderExists(entry); });
            if (sub) sub->iType = isFolder ? field16 : static_cast<std::int16_t>(field16 - 1);
        }
    } else if (kind == "Registry String" || kind == "Registry Key") {
        std::string key;
        if (kind == "Registry String") {
            const auto parts = VBRuntime::Split(stored, kPartMarker);
            if (parts.size() < 3 || !parts[2].empty() || parts[1].empty()) return true;
            key = parts[1];
        } else {
            key = stored;
            if (key.empty()) return true;
        }
        std::vector<std::string> keys{key};
        vantrell::REG_ENTRIES entries(1);
        step([&] { modReg::EnumerateAllRegKeys_Values(keys, entries); });
        if (entries.empty()) return true;
        for (const auto& entry : entries) {
            if (entry.sItem[0].empty()) continue;
            step([&] { RaiseSpyRegItemFound(iThreat, field16, iItem); });
            std::string text;
            if (kind == "Registry String")
                text = entry.sItem[0] + "=" + entry.sItem[2];
            else
                text = entry.sItem[1].empty() ? entry.sItem[0] : entry.sItem[0] + "=" + entry.sItem[1];
            addSubItem(text, field16);
            LoggString("\t" + text);
            addChild(text);
        }
    }
    return true;
}
