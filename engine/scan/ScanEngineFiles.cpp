// The files-and-folders phase: the definitions' direct paths, the names in every folder of the
// scan's folder list, the size-and-digest entries and the wildcard paths, then (advanced scans)
// the signature walk over the custom or common folders.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderInfo.h"
#include "common/modFileFolderLists.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "engine/platform/StepYielder.h"
#include "engine/platform/modMain.h"
#include "engine/scan/FolderNameIndex.h"
#include "engine/scan/ScanEngine.h"
#include "engine/scan/ScannedFile.h"
#include "engine/scan/WildPathIndex.h"
#include "os/files/Files.h"
#include "os/machine/Paths.h"
#include "os/types/Text.h"
#include "os/windows/Windows.h"

using modMain::GetLangMessage;

namespace {

constexpr const char* kProcedure = "ScanFilesFolders";

// The values field `iField` of definition `iRecord` holds now. The definitions are read by
// position again after every step that may yield: a handler running during a yield may load them
// again.
vantrell::Definitions::ValueList ValuesNow(const vantrell::Definitions& DBThreats, size_t iRecord, int iField) {
    if (iRecord >= DBThreats.size()) return {};
    return DBThreats.Values(iRecord, static_cast<size_t>(iField));
}

// Decimal whole number with blanks around it, 64-bit; anything else is a type mismatch.
std::int64_t ReadSize(const std::string& sText) {
    const std::string t = VBRuntime::Trim(sText);
    size_t used = 0;
    std::int64_t value = 0;
    try {
        value = std::stoll(t, &used, 10);
    } catch (const std::out_of_range&) {
        win::Raise(win::vbErrOverflow, kProcedure, "Overflow");
    } catch (...) {
        win::Raise(win::vbErrTypeMismatch, kProcedure, "Type mismatch");
    }
    if (used != t.size()) win::Raise(win::vbErrTypeMismatch, kProcedure, "Type mismatch");
    return value;
}

// The cleaned path of a definition put back into its own spelling, in place: its macro's folder as
// the machine gives it and every name after the macro as the definition writes it (cleaning
// upper-cases them). Text alone: the passes spell thousands.
void SpellAsDefined(std::string_view value, std::string& cleaned) {
    const size_t macroEnd = value.rfind('%');
    if (macroEnd == std::string_view::npos) return;
    const std::string_view tail = value.substr(macroEnd + 1);
    if (tail.size() > cleaned.size()) return;
    const size_t at = cleaned.size() - tail.size();
    if (win::EqualsNoCase(std::string_view(cleaned).substr(at), tail)) cleaned.replace(at, tail.size(), tail);
}

// A found path as it is reported, and so removed: as it stands on disk, in the definition's own
// spelling where the host holds that one, for the host may hold names Windows cannot tell apart
// side by side. Only a finding pays for the look-up.
std::string FoundOnDisk(const std::string& value, const std::string& expanded) {
    std::string spelt = expanded;
    SpellAsDefined(value, spelt);
    // A path that is not plain (".." in it, a doubled separator) stays as the definition gives
    // it, for the removal's own checks to refuse.
    if (win::NormalizeWindowsPath(spelt) != spelt) return "";
    return win::LongPathOf(spelt).value_or("");
}

// Every value of fields `first` to `last` that is not empty, definition by definition, handed to
// `use(field, value)`, which must not yield.
template <class Use>
void EachListedValue(int first, int last, Use&& use) {
    const auto& DBThreats = ModuleState().DBThreats;
    for (size_t r = 0; r < DBThreats.size(); ++r) {
        // Between two definitions: a reload while it yields is read by position, as the passes read.
        vantrell::PacedYield();
        const std::uint64_t listed = DBThreats.ListedFields(r);
        for (int f = first; f <= last; ++f) {
            if ((listed >> f & 1) == 0) continue;
            const auto values = DBThreats.Values(r, static_cast<size_t>(f));
            for (size_t i = 0; i < values.size(); ++i)
                if (!values[i].empty()) use(f, values[i]);
        }
    }
}

// Every name the name pass will probe, staged in the order the pass probes them and expected by
// the index before any folder is listed.
void ExpectNames(FolderNameIndex& names) {
    FolderNameIndex::Staged staged;
    // The names are some of the definitions' values: their room is a bound.
    const auto stored = ModuleState().DBThreats.Stored();
    staged.Reserve(stored.values, stored.textBytes);
    EachListedValue(vantrell::FIELD_FILE_NAME_1, vantrell::FIELD_FOLDER_NAME_5,
                    [&](int, std::string_view value) { staged.Add(value); });
    // Megabytes of fresh memory for a big database: the loop runs between its large pages.
    names.Expect(std::move(staged), [] { vantrell::PacedYield(); });
}

// Every wildcard path the wildcard pass will expand, expected by the index before any folder is
// listed, so that each folder's entries meet all of its patterns in one go.
void ExpectWildPaths(WildPathIndex& wild) {
    std::string sValue, sCleaned;  // kept from one value to the next
    EachListedValue(vantrell::FIELD_FILE_WILDCARD, vantrell::FIELD_FOLDER_WILDCARD, [&](int f, std::string_view value) {
        sValue.assign(value);
        modFileFolder::CleanDirString(sValue, sCleaned);
        // The folders before the first wildcard are the definition's own: a twin of another spelling
        // beside one is not listed for it.
        SpellAsDefined(value, sCleaned);
        if (!sCleaned.empty()) wild.Expect(sCleaned, f == vantrell::FIELD_FOLDER_WILDCARD);
    });
}

}  // namespace

// What the passes of one files-and-folders phase share: its trap, its count of findings and the
// last finding's place.
struct ScanEngine::FilesPhase {
    FilesPhase(ScanEngine& e, Threats& infected) : engine(e), Infected(infected) {}

    ScanEngine& engine;
    Threats& Infected;
    vantrell::ErrorTrap trap{kProcedure};
    long lFound = 0;
    long iThreat = 0;
    std::int16_t iItem = 0;
    std::string value;  // the value under test
    vantrell::StepYielder stepYield;

    // Between two probes.
    void Yield() {
        if (!stepYield.Quick()) trap.step([this] { stepYield.Due(); });
    }
    // After a finding, and between the walk's folders: the whole loop at once.
    void YieldNow() {
        trap.step([] { win::DoEvents(); });
    }

    // Records the finding and announces it; a yield follows either way.
    void Record(size_t r, int iField, size_t i, const std::string& sFound) {
        bool recorded = true;
        trap.step([&] {
            recorded = engine.AddItem2InfectedList(static_cast<long>(r), iField, static_cast<long>(i), Infected,
                                                   iThreat, iItem, sFound);
        });
        if (recorded) {
            trap.step([&] { engine.RaiseSpyFileFolderFound(iThreat, static_cast<std::int16_t>(iField), iItem); });
            ++lFound;
        }
        YieldNow();
    }

    // Runs `test` for every non-empty value of the fields, definition by definition; false when a
    // stop request ended the pass.
    template <class Test>
    bool EachValue(int firstField, int lastField, bool bYieldPerField, Test&& test) {
        // The thread's own: a reload during a yield replaces its definitions, never the state.
        const EngineModuleState& state = ModuleState();
        for (size_t r = 0; r < state.DBThreats.size(); ++r) {
            for (int f = firstField; f <= lastField; ++f) {
                // A definition gone with a reload has nothing to test.
                const auto& DBThreats = state.DBThreats;
                const bool bThere = r < DBThreats.size();
                // A field that holds the empty placeholder alone: its one slot is tested for a
                // stop and skipped.
                if (bThere && static_cast<size_t>(f) < DBThreats.FieldCount(r) && f < 64 &&
                    (DBThreats.ListedFields(r) >> f & 1) == 0) {
                    if (engine.StopRequested()) return false;
                    if (bYieldPerField) Yield();
                    continue;
                }
                auto values = ValuesNow(DBThreats, r, f);
                const size_t count = values.size();
                if (bThere && count == 0) {
                    trap.step([] { win::Raise(win::vbErrSubscriptOutOfRange, kProcedure, "Subscript out of range"); });
                    continue;
                }
                bool bCurrent = true;  // no step has yielded since `values` was read
                for (size_t i = 0; i < count; ++i) {
                    if (engine.StopRequested()) return false;
                    if (!bCurrent) values = ValuesNow(DBThreats, r, f);
                    // A copy: a handler running during a yield may load the definitions again.
                    value.assign(i < values.size() ? values[i] : std::string_view());
                    if (value.empty()) continue;
                    bCurrent = false;
                    test(r, f, i, std::as_const(value));
                }
                if (bYieldPerField) Yield();
            }
            if (!bYieldPerField) Yield();
        }
        return true;
    }
};

long ScanEngine::ScanFilesFolders(Threats& Infected, std::vector<std::string>& sPaths) {
    EventFlush flushOnReturn{*this};
    FilesPhase phase(*this, Infected);
    vantrell::ErrorTrap& trap = phase.trap;

    trap.step([&] { RaiseStartScanningFilesFolders(); });
    trap.step([&] { NormalLogObject().LoggString(GetLangMessage("92", "Start Scanning Files and Folders.")); });

    if (!ScanDirectPaths(phase) || !ScanNamesInFolders(phase, sPaths) || !ScanSizedFiles(phase) ||
        !ScanWildcardPaths(phase))
        return phase.lFound;
    if (!IsAdvanced) return 0;
    return SignatureWalk(phase) ? 0 : phase.lFound;
}

bool ScanEngine::ScanDirectPaths(FilesPhase& phase) {
    // Odd fields are folders, even ones files. The folders above the paths are listed once for
    // the pass: most definitions name paths under folders that are not there.
    vantrell::ErrorTrap& trap = phase.trap;
    FolderNameIndex paths;
    std::string sExpanded;  // kept from one path to the next
    return phase.EachValue(vantrell::FIELD_FILE_PATH_1, vantrell::FIELD_FOLDER_PATH_5, true,
                           [&](size_t r, int f, size_t i, const std::string& value) {
        sExpanded.clear();
        trap.step([&] { modFileFolder::CleanDirString(value, sExpanded); });
        bool hit = false;
        trap.step([&] { hit = paths.PathExists(sExpanded, f % 2 != 0); });
        if (hit) {
            std::string sFound;
            trap.step([&] { sFound = FoundOnDisk(value, sExpanded); });
            phase.Record(r, f, i, sFound);
        }
        trap.step([&] { RaiseCurrentScannedFileFolder(sExpanded); });
        phase.Yield();
    });
}

bool ScanEngine::ScanNamesInFolders(FilesPhase& phase, const std::vector<std::string>& sPaths) {
    // Odd fields are files, even ones folders. Each folder is listed once for the whole pass, each
    // probe answered from that listing.
    vantrell::ErrorTrap& trap = phase.trap;
    FolderNameIndex names;  // for this pass only: the walk may list the same large folders again
    constexpr std::uint32_t kUnlisted = 0xFFFFFFFF;
    // What the pass keeps of each folder of the list, by position: a probe of every name in every
    // folder reads one of these.
    struct Folder {
        const std::string* sPath;
        std::string sPrefix;  // the folder and "\", the start of every probe's text
        std::uint32_t listing = kUnlisted;  // listed at its first probe
    };
    std::vector<Folder> each;
    std::vector<FolderNameIndex::Kind> kinds;  // of the name probed, by listing
    std::string sProbed;  // built only for a finding
    // Listings keep the names probed, not every entry of a large folder. Definitions loaded again
    // during the pass bring names the folders listed before cannot answer: those are asked.
    size_t probed = 0;  // the names probed so far: the next one's staged position
    std::string upper;  // the probed name's upper case, kept from one name to the next
    const auto keepFolders = [&] {
        each.reserve(sPaths.size());
        for (size_t p = each.size(); p < sPaths.size(); ++p) each.push_back({&sPaths[p], sPaths[p] + "\\"});
    };
    trap.step([&] {
        keepFolders();
        ExpectNames(names);
    });
    return phase.EachValue(vantrell::FIELD_FILE_NAME_1, vantrell::FIELD_FOLDER_NAME_5, true,
                           [&](size_t r, int f, size_t i, const std::string& value) {
        if (each.size() < sPaths.size()) trap.step(keepFolders);
        const FolderNameIndex::Name name(value, upper);
        const bool bFolder = f % 2 == 0;
        // The name staged at its place, unless definitions loaded again since brought another.
        if (!names.StagedKindsOf(probed++, name, kinds)) names.ExpectKindsOf(name, kinds);
        const std::uint32_t known = names.ListingCount();
        for (Folder& folder : each) {
            bool hit = false;
            trap.step([&] {
                if (folder.listing == kUnlisted) folder.listing = names.ListingOf(*folder.sPath);
                const std::uint32_t listing = folder.listing;
                // A folder listed since the name was looked up is looked up on its own.
                const auto kind = listing < known ? kinds[listing] : names.KindIn(name, listing);
                hit = names.Exists(listing, *folder.sPath, name, kind, bFolder);
            });
            if (hit) {
                sProbed.assign(*folder.sPath).append("\\").append(value);
                // Named as it stands on disk where the definition spells it otherwise.
                trap.step([&] {
                    if (auto onDisk = win::LongPathOf(sProbed)) sProbed = std::move(*onDisk);
                });
                phase.Record(r, f, i, sProbed);
            }
            trap.step([&] { RaiseCurrentScannedFileFolder(folder.sPrefix, value); });
            phase.Yield();
        }
    });
}

bool ScanEngine::ScanSizedFiles(FilesPhase& phase) {
    // "path|length|MD5". Each file is opened once: sized, then read once through large buffers. A
    // path under a folder that is not there costs a look-up in the listings of the folders above
    // it, as in the direct-path pass.
    vantrell::ErrorTrap& trap = phase.trap;
    std::vector<char> buffer;
    FolderNameIndex sized;
    std::string sExpanded;  // kept from one path to the next
    return phase.EachValue(vantrell::FIELD_FILE_PATH_SIZE_MD5, vantrell::FIELD_FILE_PATH_SIZE_MD5, false,
                           [&](size_t r, int f, size_t i, const std::string& value) {
        sExpanded.clear();
        trap.step([&] { modFileFolder::CleanDirString(value, sExpanded); });
        bool hit = false;
        std::string sFound;
        trap.step([&] {
            const std::vector<std::string> parts = win::Split(sExpanded, '|');
            const std::string sPath = VBRuntime::Trim(parts[0]);
            if (!sized.PathExists(sPath, false)) return;
            // The file checked, and so reported and removed, is the one the definition spells where
            // the host holds that spelling beside a twin of another case.
            const std::string sValuePath = VBRuntime::Trim(value.substr(0, value.find('|')));
            std::string sSpelt = sPath;
            SpellAsDefined(sValuePath, sSpelt);
            ScannedFile file(sSpelt);
            // Nothing there, a folder or a link (never followed) is no file to check.
            if (!file.IsOpen() && !ScannedFile::IsPlainFile(sSpelt)) return;
            if (parts.size() < 3) win::Raise(win::vbErrSubscriptOutOfRange, kProcedure, "Subscript out of range");
            const std::int64_t lSize = ReadSize(parts[1]);
            const std::int64_t lLength = file.Size();
            if (lLength < 0) win::Raise(win::vbErrFileNotFound, kProcedure, "File not found");
            if (lLength != lSize) return;
            const std::string sDigest = file.Md5(buffer);
            if (sDigest.empty()) win::Raise(win::vbErrFileNotFound, kProcedure, "File not found");
            hit = win::EqualsNoCase(sDigest, VBRuntime::Trim(parts[2]));
            if (hit) sFound = FoundOnDisk(sValuePath, sPath);
        });
        if (hit) phase.Record(r, f, i, sFound);
        trap.step([&] { RaiseCurrentScannedFileFolder(sExpanded); });
        phase.Yield();
    });
}

bool ScanEngine::ScanWildcardPaths(FilesPhase& phase) {
    // Field 40 names files, field 41 folders. Each folder is listed once for the whole pass, every
    // pattern under it answered from that listing (GetWildPaths' answers, in its order).
    vantrell::ErrorTrap& trap = phase.trap;
    WildPathIndex wild;  // for this pass only: the next scan lists the folders afresh
    trap.step([&] { ExpectWildPaths(wild); });
    std::vector<std::string> found;
    return phase.EachValue(vantrell::FIELD_FILE_WILDCARD, vantrell::FIELD_FOLDER_WILDCARD, true,
                           [&](size_t r, int f, size_t i, const std::string& value) {
        std::string sPattern;
        trap.step([&] { sPattern = modFileFolder::CleanDirString(value); });
        found.clear();
        if (!sPattern.empty()) {
            std::string sSpelt = sPattern;
            SpellAsDefined(value, sSpelt);
            trap.step([&] { wild.Paths(sSpelt, f == vantrell::FIELD_FOLDER_WILDCARD, found); });
            // The pattern announced is the cleaned one, without the "\" the expansion drops.
            if (sSpelt.size() < sPattern.size()) sPattern.resize(sSpelt.size());
        }
        // Recording may yield: the paths are the pass's own copy.
        for (const std::string& piece : found) phase.Record(r, f, i, piece);
        trap.step([&] { RaiseCurrentScannedFileFolder(sPattern); });
    });
}

bool ScanEngine::SignatureWalk(FilesPhase& phase) {
    // The custom folders of a custom scan, the common folders otherwise.
    vantrell::ErrorTrap& trap = phase.trap;
    if (IsCustomScan) {
        for (size_t c = 0; c < CustomFolders.size(); ++c) {
            if (StopRequested()) return false;
            const std::string sFolder = CustomFolders[c];
            if (sFolder.empty()) continue;
            trap.step([&] { AdvancedSearchPathForThreats(sFolder, phase.Infected, true, false); });
            phase.YieldNow();
            phase.YieldNow();
        }
        return true;
    }
    std::string sProgramFiles;
    trap.step([&] { sProgramFiles = win::ToUpper(modFileFolder::CleanDirString("%PF%")); });
    for (size_t c = 0; c < CommonFolders.size() && c < 18; ++c) {
        if (StopRequested()) return false;
        const CommonFolder slot = CommonFolders[c];
        if (slot.sPath.empty()) continue;
        const bool bCheckFolderSize = IsDeepMode && win::ToUpper(slot.sPath) == sProgramFiles;
        trap.step([&] { AdvancedSearchPathForThreats(slot.sPath, phase.Infected, slot.bSubFolders, bCheckFolderSize); });
        phase.YieldNow();
        phase.YieldNow();
    }
    return true;
}
