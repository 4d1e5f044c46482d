// The registry phase: the locations collected before the scan, the six passes over the registry
// fields of the definitions, and Test, a plain wildcard expansion.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ScanEngineFormatters.h"
#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modReg.h"
#include "common/modRegEnum.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "engine/platform/StepYielder.h"
#include "engine/platform/modMain.h"
#include "engine/platform/modRegWildcard.h"
#include "engine/scan/MultiPatternMatcher.h"
#include "engine/scan/RegKeyIndex.h"
#include "engine/scan/RegValueIndex.h"
#include "engine/scan/ScanEngine.h"
#include "os/types/Text.h"
#include "os/windows/Windows.h"

using modMain::GetLangMessage;

namespace {

using ScanEngineFormat::kPartMarker;
const std::string kPartSeparator(1, vantrell::FIELD_PART_SEPARATOR);
// The wildcard result is walked with a 16-bit index; a longer one cannot be counted.
constexpr size_t kMaxWalkedElements = 32768;

// The values of field `n` of definition `i` as they stand now; none when there is no such list.
// Fetched again after every yield: a handler may have reloaded the definitions meanwhile.
vantrell::Definitions::ValueList FieldValues(size_t i, int n) {
    return ModuleState().DBThreats.Values(i, static_cast<size_t>(n));
}

bool ValueAt(size_t i, int n, size_t j, std::string& out) {
    const auto values = FieldValues(i, n);
    if (j >= values.size()) return false;
    out.assign(values[j]);
    return true;
}

// The definition's own value is handed to the registry routines, which may rewrite it (a short
// root in full, a trailing "\" removed); the rewritten text stays in the loaded definitions.
void StoreValue(size_t i, int n, size_t j, const std::string& before, const std::string& after) {
    if (before == after) return;
    const auto values = FieldValues(i, n);
    if (j < values.size() && values[j] == before) ModuleState().DBThreats.SetValue(i, static_cast<size_t>(n), j, after);
}

// The non-empty elements of a wildcard result, or none when it has more than its walk can count.
std::vector<std::string> WildItems(const std::string& r) {
    std::vector<std::string> items;
    if (r.empty()) return items;
    std::vector<std::string> parts = win::Split(r, vantrell::FIELD_PART_SEPARATOR);
    if (parts.size() > kMaxWalkedElements) return items;
    for (auto& p : parts)
        if (!p.empty()) items.push_back(std::move(p));
    return items;
}

}  // namespace

void ScanEngine::InitRegistryScanItems() {
    vantrell::REG_LOCATION_LISTS& l = RegLocationLists;
    // An empty key names nothing: outside deep mode these three lists add no entries.
    l.AllKeys.assign(1, "");
    l.Keys.assign(1, "");
    l.AllValues.assign(1, "");
    l.Values = {
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\run",
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\run",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Main",
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Search",
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Search",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer",
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer",
        "HKEY_USERS\\.Default\\Software\\Microsoft\\Internet Explorer",
        "HKEY_USERS\\.Default\\Software\\Microsoft\\Internet Explorer\\Main",
        "HKEY_USERS\\.Default\\Software\\Microsoft\\Internet Explorer\\Search",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    };
    l.KeysValues = {
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Extensions",
        "HKEY_CLASSES_ROOT\\Software\\Microsoft\\Windows\\Currentversion\\internet settings\\user agent\\post platform",
    };
    if (IsDeepMode) {
        l.Keys.push_back("HKEY_CLASSES_ROOT\\CLSID");
        l.AllValues.push_back("HKEY_CLASSES_ROOT\\CLSID");
    }
    // Listing the class ids of a deep scan takes seconds: a stop asked for meanwhile ends it.
    RegScanItems = modReg::CollectRegItems(RegLocationLists, [this] { return bStopScan; });
}

std::string ScanEngine::Test(const std::string& sKey, const std::string& sValueName) {
    std::string key = sKey;
    return modReg::GetWildRegValues(key, sValueName);
}

// What the passes of one registry phase share: its trap and its count of findings.
struct ScanEngine::RegistryPhase {
    RegistryPhase(ScanEngine& e, Threats& infected) : engine(e), Infected(infected) {}

    ScanEngine& engine;
    Threats& Infected;
    vantrell::ErrorTrap trap{"ScanRegistry"};
    long count = 0;
    std::string value, before;  // the value under test, and as it was before the routines read it
    // The value's parts and a progress text: kept from one value to the next, as every pass
    // splits tens of thousands of them.
    std::vector<std::string> parts;
    std::string progress;
    vantrell::StepYielder stepYield;

    void AtDefinition(size_t i) {
        // Every pass names every definition: the text is made only for an error.
        static constexpr std::string_view kRecord = "Error while scanning Record#:";
        trap.SetExtra(kRecord, i);
    }
    // Between two definitions, or entries.
    void Yield() {
        if (!stepYield.Quick()) trap.step([this] { stepYield.Due(); });
    }
    // Between two parts of a build, each a while long: the clock is read at every one.
    void YieldAfterPart() {
        trap.step([] { vantrell::PacedStepYield(); });
    }
    // After a finding: the whole loop at once.
    void YieldNow() {
        trap.step([] { win::DoEvents(); });
    }
    void Progress(const std::string& text) {
        trap.step([&] { engine.RaiseCurrentScannedRegItem(text); });
    }
    // "key:name", the progress of a value.
    void Progress(const std::string& key, const std::string& name) {
        progress.assign(key).append(":").append(name);
        Progress(progress);
    }
    void Record(size_t i, int n, size_t j, const std::string& item) {
        long iThreat = 0;
        std::int16_t iItem = 0;
        bool recorded = true;
        trap.step([&] {
            recorded = engine.AddItem2InfectedList(static_cast<long>(i), n, static_cast<long>(j), Infected, iThreat,
                                                   iItem, item);
        });
        if (!recorded) return;
        trap.step([&] { engine.RaiseSpyRegItemFound(iThreat, static_cast<std::int16_t>(n), iItem); });
        ++count;
    }
    static size_t Definitions() { return ModuleState().DBThreats.size(); }

    // Field `n`'s values definition by definition, each fetched afresh (a yield may reload the
    // definitions); `visit(i, j, v)` gives false to stop the phase, and then so does this.
    // `bEmpty` false: the visit passes empty values over, so a field holding the empty placeholder
    // alone is not read.
    template <class Visit>
    bool EachValue(int n, const Visit& visit, bool bEmpty = true) {
        for (size_t i = 0; i < Definitions(); ++i) {
            AtDefinition(i);
            if (bEmpty || HasValues(i, n)) {
                for (size_t j = 0; ValueAt(i, n, j, value); ++j)
                    if (!visit(i, j, value)) return false;
            }
            Yield();
        }
        return true;
    }
    static bool HasValues(size_t i, int n) {
        const auto& DBThreats = ModuleState().DBThreats;
        return i >= DBThreats.size() || n >= 64 || (DBThreats.ListedFields(i) >> n & 1) != 0;
    }
    // The same over the values of at least `least` parts, split; the others are passed over.
    template <class Visit>
    bool EachParts(int n, size_t least, const Visit& visit) {
        return EachValue(n, [&](size_t i, size_t j, const std::string& v) {
            if (v.empty()) return true;
            win::SplitInto(v, vantrell::FIELD_PART_SEPARATOR, parts);
            if (parts.size() < least) return true;
            if (engine.StopRequested()) return false;
            return visit(i, j, parts);
        }, false);
    }
};

long ScanEngine::ScanRegistry(Threats& Infected) {
    EventFlush flushOnReturn{*this};
    RegistryPhase phase(*this, Infected);
    phase.AtDefinition(0);
    phase.trap.step([&] { RaiseStartScanningRegistry(); });
    phase.trap.step([] { NormalLogObject().LoggString(GetLangMessage("91", "Start Scanning Registry.")); });
    if (ScanRegKeys(phase) && ScanRegKeyPatterns(phase) && ScanRegValues(phase) && ScanRegValuePatterns(phase) &&
        ScanCollectedEntries(phase))
        ScanRegValueData(phase);
    return phase.count;
}

bool ScanEngine::ScanRegKeys(RegistryPhase& phase) {
    // Field 14: a key that opens. The placeholder is examined too and never opens. Each parent key
    // is listed once for the pass.
    RegKeyIndex keys;
    return phase.EachValue(vantrell::FIELD_REG_KEY, [&](size_t i, size_t j, std::string& v) {
        if (StopRequested()) return false;
        std::string& before = phase.before;
        before.assign(v);
        const bool found = phase.trap.guard(false, [&] { return keys.KeyExists(v); });
        StoreValue(i, vantrell::FIELD_REG_KEY, j, before, v);
        if (found) {
            phase.Record(i, vantrell::FIELD_REG_KEY, j, "");
            phase.YieldNow();
        }
        phase.Progress(v);
        return true;
    });
}

bool ScanEngine::ScanRegKeyPatterns(RegistryPhase& phase) {
    // Field 42: every key a key pattern matches. Each key is listed once for the pass.
    modReg::RegListings listings;
    return phase.EachValue(vantrell::FIELD_REG_KEY_WILDCARD, [&](size_t i, size_t j, std::string& v) {
        if (v.empty()) return true;
        if (StopRequested()) return false;
        const std::string before = v;
        const std::string r =
            phase.trap.guard(std::string(), [&] { return modReg::GetWildRegValues(v, "", &listings); });
        StoreValue(i, vantrell::FIELD_REG_KEY_WILDCARD, j, before, v);
        for (const std::string& e : WildItems(r)) phase.Record(i, vantrell::FIELD_REG_KEY_WILDCARD, j, e);
        phase.Yield();
        phase.Progress(v);
        return true;
    }, false);
}

bool ScanEngine::ScanRegValues(RegistryPhase& phase) {
    // Field 13: a key and a named value. Each key is opened and its names listed once for the
    // pass; a name the listing holds is asked of the key itself.
    RegValueIndex values;
    return phase.EachParts(vantrell::FIELD_REG_VALUE, 2, [&](size_t i, size_t j, std::vector<std::string>& parts) {
        if (phase.trap.guard(false, [&] {
                return !values.ValueMissing(parts[0], parts[1]) && modReg::IsRegKey_ValueExist(parts[0], parts[1]) == 0;
            })) {
            phase.Record(i, vantrell::FIELD_REG_VALUE, j, "");
            phase.YieldNow();
        }
        phase.Progress(parts[0], parts[1]);
        return true;
    });
}

bool ScanEngine::ScanRegValuePatterns(RegistryPhase& phase) {
    // Field 43: every value a key pattern and a value-name pattern match. Each key is listed once
    // for the pass.
    modReg::RegListings listings;
    return phase.EachParts(vantrell::FIELD_REG_VALUE_WILDCARD, 2,
                           [&](size_t i, size_t j, std::vector<std::string>& parts) {
        const std::string r = phase.trap.guard(
            std::string(), [&] { return modReg::GetWildRegValues(parts[0], parts[1], &listings); });
        for (const std::string& e : WildItems(r))
            phase.Record(i, vantrell::FIELD_REG_VALUE_WILDCARD, j, VBRuntime::Replace(e, kPartMarker, kPartSeparator));
        phase.Yield();
        phase.Progress(parts[0], parts[1]);
        return true;
    });
}

bool ScanEngine::ScanCollectedEntries(RegistryPhase& phase) {
    // Field 12: a text inside a collected entry, case ignored. Every entry is walked against every
    // value in definition order; the matcher finds in one walk over the entry which values occur in
    // it, and the walk then visits those in the same order the value-by-value search would.
    struct Pattern {
        size_t i, j;
    };
    std::vector<Pattern> order;
    // The upper-case texts one after another in one buffer, each by its end: tens of thousands of
    // them, and a string of its own each cost more to make and free than the matcher to build.
    std::string texts;
    std::vector<size_t> ends;
    // Most definitions hold one such text: the lists grow once, not by doubling over every text.
    order.reserve(RegistryPhase::Definitions());
    ends.reserve(RegistryPhase::Definitions());
    for (size_t i = 0; i < RegistryPhase::Definitions(); ++i) {
        phase.Yield();
        const auto values = FieldValues(i, vantrell::FIELD_REG_STRING);
        for (size_t j = 0; j < values.size(); ++j) {
            const std::string_view v = values[j];
            if (v.empty()) continue;
            order.push_back({i, j});
            const size_t at = texts.size();
            texts.append(v);
            for (size_t c = at; c < texts.size(); ++c) texts[c] = win::ToUpperAscii(texts[c]);
            ends.push_back(texts.size());
        }
    }
    std::vector<std::string_view> upper;
    upper.reserve(ends.size());
    for (size_t k = 0, from = 0; k < ends.size(); from = ends[k++]) upper.emplace_back(texts.data() + from, ends[k] - from);
    // Built in steps: with tens of thousands of texts it takes a while, and the loop runs between.
    vantrell::MultiPatternMatcher matcher(upper, [&] { phase.YieldAfterPart(); });
    upper = {};
    ends = {};
    texts = {};
    std::vector<std::uint32_t> found;
    std::string entryUpper;  // kept from one entry to the next
    phase.AtDefinition(0);
    for (size_t x = 0; x < RegScanItems.size(); ++x) {
        if (!order.empty()) {
            if (StopRequested()) return false;
            const vantrell::REG_ENTRY& entry = RegScanItems[x];
            const auto m = static_cast<size_t>(entry.iMatchIndex);
            if (m >= 3 || entry.sItem[m].empty()) continue;
            entryUpper.assign(entry.sItem[m]);
            for (char& c : entryUpper) c = win::ToUpperAscii(c);
            matcher.FindAll(entryUpper, found);
            for (const std::uint32_t k : found) {
                const Pattern& p = order[k];
                phase.AtDefinition(p.i);
                if (x >= RegScanItems.size()) break;
                const std::string item = RegScanItems[x].sItem[0] + kPartMarker + RegScanItems[x].sItem[1];
                phase.Record(p.i, vantrell::FIELD_REG_STRING, p.j, item);
                phase.YieldNow();
                // The next value's stop check; after the last value the entry still reports.
                if (StopRequested() && k + 1 < order.size()) return false;
            }
        }
        if (x >= RegScanItems.size()) break;
        phase.Progress(RegScanItems[x].sItem[0]);
        phase.Yield();
    }
    RegLocationLists = {};
    RegScanItems.clear();
    return true;
}

void ScanEngine::ScanRegValueData(RegistryPhase& phase) {
    // Field 17: a text inside a value's data, case ignored. A missing value is told from its key's
    // listing, as in the value pass.
    RegValueIndex values;
    phase.EachParts(vantrell::FIELD_REG_VALUE_DATA, 3, [&](size_t i, size_t j, std::vector<std::string>& parts) {
        const bool found = phase.trap.guard(false, [&] {
            if (values.ValueMissing(parts[0], parts[1])) return false;
            win::LONG lType = 0;
            const std::string d = modReg::GetRegValue(parts[0], parts[1], lType);
            return !d.empty() && win::ToUpper(d).find(win::ToUpper(parts[2])) != std::string::npos;
        });
        if (found) {
            phase.Record(i, vantrell::FIELD_REG_VALUE_DATA, j, "");
            phase.YieldNow();
        }
        phase.Progress(parts[0], parts[1]);
        return true;
    });
}
