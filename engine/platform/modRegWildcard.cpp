/*
 * Expands registry paths whose segments hold "*" or "?", deletes matching values and deletes whole
 * key trees. GetWildRegValues walks the path one segment at a time: literal leading segments only
 * build a prefix, and each later segment goes to GetWildKeySingle, which lists the sub-keys of the
 * parent key and blanks the names that do not match. When a value-name pattern is given, the
 * values of the matched keys are then listed and filtered. RegListings stores each key's listing
 * under the key text as asked, and clears what it stored whenever the registry change stamp moves.
 * DeleteTree removes a tree with an explicit stack, deepest keys first. Value removal goes through
 * a factory kept under a mutex.
 */
#include "engine/platform/modRegWildcard.h"

#include <mutex>
#include <utility>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/RemovalGuard.h"
#include "common/ScanEngineFormatters.h"
#include "common/WildcardMatch.h"
#include "engine/EngineInterfaces.h"
#include "engine/platform/cRegistry.h"
#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"

namespace modReg {

namespace {

// Put before each item of a GetWildRegValues result so that a caller can split on it; in a value
// item the found-item separator then stands between the key path and the value name.
constexpr char kItemMark = '\x0E';

// Guards gRemoverFactory, which SetRegValueRemoverFactory writes and MakeRemover reads; the
// factory is empty until one is installed.
std::mutex gRemoverMutex;
RegValueRemoverFactory gRemoverFactory;

// True when either wildcard appears anywhere: "Run*" and "A?c" hold one, "Run" does not, so "Run"
// only grows the prefix when it is not the last segment.
bool HoldsWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Removes one backslash only, so a path that ends in two backslashes keeps one.
void DropTrailingSlash(std::string& path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
}

// The name after the last backslash, or the whole text when there is none: "HKLM\A\Run" gives
// "Run".
std::string LastSegment(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Both filters share one matcher; the two names stay for their callers.
void Filter(REG_ENTRIES& Entries, const std::string& sPattern, bool bKeyNames) {
    // Entries are blanked, never erased, so their count and order stay as listed; with key names
    // an entry that is already blank is left alone, while a value entry is matched even when its
    // name is empty.
    for (REG_ENTRY& entry : Entries) {
        if (bKeyNames) {
            if (entry.sItem[0].empty()) continue;
            // Only the key's own name is matched, not its full path: "A*" takes "HKLM\Soft\Apps".
            if (!vantrell::WildcardMatch(sPattern, LastSegment(entry.sItem[0]))) entry.sItem[0].clear();
        } else {
            if (!vantrell::WildcardMatch(sPattern, entry.sItem[1])) entry.sItem[1].clear();
        }
    }
}

// The factory is copied under the lock and called outside it, so a factory that installs a factory
// of its own does not block on the non-recursive mutex. A missing factory, or one that returns
// null, raises "can't create object".
std::unique_ptr<RegValueRemover> MakeRemover() {
    RegValueRemoverFactory factory;
    {
        std::lock_guard lock(gRemoverMutex);
        factory = gRemoverFactory;
    }
    std::unique_ptr<RegValueRemover> remover = factory ? factory() : nullptr;
    if (!remover) win::Raise(win::vbErrCantCreateObject, "", "ActiveX component can't create object");
    return remover;
}

// Deletes the tree of `subKey` under `root`, deepest keys first. The walk keeps its keys in a
// list, not on the call stack, so a tree of any depth (an older registry may hold one deeper than
// Windows allows) goes without exhausting the stack.
void DeleteTree(win::LONG root, const std::string& subKey, const std::string& fullPath) {
    // One Level per key on the current way down: levels.back() is the key being worked on, and
    // path is cut back to its pathSize before each step.
    struct Level {
        size_t pathSize;  // of `path` while this key is the one worked on
        std::vector<std::string> children;
        win::LONG sections = 0;  // as counted when the children were listed
        size_t next = 0;  // children taken so far
        bool listed = false;
    };
    std::string path = subKey;
    std::vector<Level> levels{Level{path.size(), {}, 0, 0, false}};
    std::vector<std::string> names;
    while (!levels.empty()) {
        // This reference must not be used after push_back, which can move the vector's storage;
        // that branch continues at once for this reason.
        Level& level = levels.back();
        path.resize(level.pathSize);
        // The key is opened anew on each turn, because the previous turn may have been spent
        // inside a child.
        cRegistry reg;
        reg.ClassKey(root);
        reg.SectionKey(path);
        // A listed key hands out its children one at a time; each child gets a Level of its own
        // and is finished or given up before the next child starts.
        if (level.listed && level.next < level.children.size()) {
            path += "\\" + level.children[level.next++];
            levels.push_back(Level{path.size(), {}, 0, 0, false});
            continue;
        }
        if (level.listed) {
            // Every sub-key has had its turn: some must have gone, or the key stays.
            win::LONG left = 0;
            try {
                // Counting what is left decides whether progress was made. Take A with children B
                // and C (sections 2): if both go, the count is 0 and A goes on to be deleted. If C
                // stays, 1 < 2, so A relists [C] for another round. If C stays again, 1 >= 1, so A
                // is reported and left in place.
                reg.EnumerateSections(names, left);
            } catch (const std::exception&) {
                // A count that cannot be read counts as no progress, so the key is given up
                // instead of being walked again.
                left = level.sections;
            }
            if (left >= level.sections) {
                // A pass that removed no sub-key would repeat forever.
                vantrell::ReportError(win::RuntimeError(win::vbErrInvalidProcedureCall, "", "Registry key tree not deleted: a sub-key cannot be deleted"),
                                      "DeleteRegKeyTree", fullPath + path.substr(subKey.size()));
                levels.pop_back();
                continue;
            }
        }
        // Every failure inside is passed over; a value that cannot go simply stays.
        win::LONG count = 0;
        try {
            // Names come back 1-based with index 0 unused, which is why this loop runs from 1 to
            // count and the children are copied from begin()+1.
            reg.EnumerateValues(names, count);
        } catch (const std::exception&) {
            count = 0;
        }
        for (win::LONG i = 1; i <= count; ++i) {
            try {
                reg.ValueKey(names[static_cast<size_t>(i)]);
                reg.DeleteValue();
            } catch (const std::exception&) {
            }
        }
        win::LONG sections = 0;
        try {
            reg.EnumerateSections(names, sections);
        } catch (const std::exception&) {
            sections = 0;
        }
        if (sections == 0) {
            // This call is outside any try: a key that cannot be deleted throws out of the walk,
            // and DeleteRegKeyTree catches that and stops.
            reg.DeleteKey();
            levels.pop_back();
            continue;
        }
        // Listing again resets next to 0, so after a round that left some children only the ones
        // still present are walked again.
        level.children.assign(names.begin() + 1, names.end());
        level.sections = sections;
        level.next = 0;
        level.listed = true;
    }
}

}  // namespace

// Errors from the matcher are swallowed here; entries blanked before the error stay blanked, and
// the rest stay as they were.
void FilterRegStarPattern(REG_ENTRIES& Entries, const std::string& sPattern, bool bKeyNames) {
    try {
        Filter(Entries, sPattern, bKeyNames);
    } catch (const std::exception&) {
    }
}

// Unlike the star filter, this one lets an error reach the caller.
void FilterRegQueryPattern(REG_ENTRIES& Entries, const std::string& sPattern, bool bKeyNames) {
    Filter(Entries, sPattern, bKeyNames);
}

// An error while copying is swallowed.
void AppendRegItems(REG_ENTRIES& Dest, const REG_ENTRIES& Src) {
    try {
        Dest.insert(Dest.end(), Src.begin(), Src.end());
    } catch (const std::exception&) {
    }
}

// Runs at the start of each listing; when the stamp equals the one stored, both maps are kept.
void RegListings::Forget() {
    // The registry changed since they were read (a handler at a yield, another program): they
    // would answer what it no longer holds.
    const std::uint64_t stamp = win::RegistryChangeStamp();
    if (stamp == stamp_) return;
    stamp_ = stamp;
    subKeys_.clear();
    values_.clear();
}

win::LONG RegListings::SubKeys(std::string& sKey, const std::string& sPattern, REG_ENTRIES& Entries) {
    // The yield comes first and Forget second, so a change made during the yield is seen before
    // any stored listing is used.
    win::DoEvents();
    Forget();
    // A name the pattern does not take comes blank at once, as the filter would leave it, without
    // its path being made.
    const auto add = [&](const std::string& keyText, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // Every name gets an entry, matched or not, so Entries grows by exactly the size of
            // the listing, just as EnumerateRegKey followed by the filter would make it grow.
            REG_ENTRY& entry = Entries.emplace_back();
            const size_t slash = name.rfind('\\');
            if (!vantrell::WildcardMatch(sPattern, slash == std::string::npos ? std::string_view(name)
                                                                              : std::string_view(name).substr(slash + 1)))
                continue;
            entry.sItem[0].reserve(keyText.size() + 1 + name.size());
            entry.sItem[0].append(keyText).append(1, '\\').append(name);
        }
    };
    if (const auto kept = subKeys_.find(sKey); kept != subKeys_.end()) {
        // As on the uncached path, sKey is rewritten to the text the first open produced, and the
        // stored count is returned.
        sKey = kept->second.keyText;
        add(sKey, kept->second.names);
        return kept->second.count;
    }
    // The map is keyed by the key as asked, because EnumerateRegKey may rewrite sKey.
    const std::string asked = sKey;
    // names_ is reused so that its capacity carries over from one key to the next; the stored
    // listing takes a copy.
    names_.clear();
    bool whole = false;
    const win::LONG count = EnumerateRegKey(sKey, names_, whole);
    add(sKey, names_);
    // Only a whole listing is stored, so a listing that was cut short or failed is read again next
    // time.
    if (whole) subKeys_.emplace(asked, SubKeyListing{sKey, count, names_});
    return count;
}

win::LONG RegListings::Values(std::vector<std::string>& sKeys, REG_ENTRIES& Entries) {
    win::DoEvents();
    Forget();
    // Ends as the last non-zero answer among the keys: a fresh listing gives its count, and a
    // stored non-empty listing gives the total size of Entries.
    win::LONG result = 0;
    for (std::string& key : sKeys) {
        if (const auto kept = values_.find(key); kept != values_.end()) {
            key = kept->second.keyText;
            Entries.insert(Entries.end(), kept->second.entries.begin(), kept->second.entries.end());
            if (!kept->second.entries.empty()) result = static_cast<win::LONG>(Entries.size());
            continue;
        }
        const std::string asked = key;
        const size_t first = Entries.size();
        bool whole = false;
        const win::LONG listed = EnumRegValues(key, Entries, whole);
        if (listed != 0) result = listed;
        // What is stored is the slice this key appended, from `first` to the end.
        if (whole)
            values_.emplace(asked, ValueListing{key, REG_ENTRIES(Entries.begin() + static_cast<std::ptrdiff_t>(first),
                                                                 Entries.end())});
    }
    return result;
}

bool GetWildKeySingle(const std::string& sPath, REG_ENTRIES& Entries, RegListings* listings) {
    vantrell::ErrorTrap trap("GetWildKeySingle");
    trap.step([&] {
        std::string path = sPath;
        DropTrailingSlash(path);
        const size_t slash = path.rfind('\\');
        // A path without a backslash names no parent key, so nothing is added.
        if (slash == std::string::npos) return;
        std::vector<std::string> parent{path.substr(0, slash)};
        const std::string pattern = path.substr(slash + 1);
        REG_ENTRIES fresh;
        // Without listings, the parent is listed through a one-key vector; in both cases the
        // parent text may be rewritten.
        const win::LONG listed =
            listings != nullptr ? listings->SubKeys(parent[0], pattern, fresh) : EnumerateRegKey(parent, fresh, true);
        if (listed <= 0 || fresh.empty()) return;
        // A pattern that holds "*" goes through the filter that swallows errors; one with only
        // "?", or with no wildcard, goes through the filter that lets errors rise to the trap.
        if (pattern.find('*') != std::string::npos) {
            FilterRegStarPattern(fresh, pattern, true);
        } else {
            FilterRegQueryPattern(fresh, pattern, true);
        }
        AppendRegItems(Entries, fresh);
    });
    // The return value carries nothing; callers read Entries.
    return false;
}

std::string GetWildRegValues(std::string& sPath, const std::string& sValueName, RegListings* listings) {
    vantrell::ErrorTrap trap("GetWildRegValues");
    trap.SetExtra("Unable to get Wild Reg Values");
    // Any error returns "" through the guard.
    return trap.guard(std::string(), [&]() -> std::string {
        DropTrailingSlash(sPath);
        // For "HKLM\Software\A*\Run", the segments HKLM and Software build the prefix. A* lists
        // Software's sub-keys that match. Run then lists the sub-keys of each matched key and
        // keeps only those named Run.
        const std::vector<std::string> segments = win::Split(sPath, '\\');
        std::string prefix;
        REG_ENTRIES keys;
        bool expanding = false;
        for (size_t i = 0; i < segments.size(); ++i) {
            const std::string& segment = segments[i];
            const bool last = i + 1 == segments.size();
            // The last segment is always matched and never just added to the prefix, so
            // "HKLM\Software\Run" lists Software's sub-keys and looks for one named Run.
            if (!HoldsWildcard(segment) && !expanding && !last) {
                prefix += segment;
                prefix += '\\';
                continue;
            }
            if (keys.empty()) {
                // Once expansion has begun, having no key left means no later segment can match.
                if (expanding) return "";
                GetWildKeySingle(prefix + segment, keys, listings);
            } else {
                REG_ENTRIES taken;
                taken.swap(keys);
                for (const REG_ENTRY& entry : taken) {
                    // Blank entries, whose names the pattern refused, are not expanded; a round
                    // that leaves only blanks produces an empty result.
                    if (!entry.sItem[0].empty()) GetWildKeySingle(entry.sItem[0] + "\\" + segment, keys, listings);
                }
            }
            expanding = true;
        }

        std::string result;
        if (sValueName.empty()) {
            for (const REG_ENTRY& entry : keys) {
                if (entry.sItem[0].empty()) continue;
                result += kItemMark;
                result += entry.sItem[0];
            }
            return result;
        }
        // A value name without wildcards lists nothing; with no matched key, neither does a
        // pattern (the literal prefix was not matched by the path).
        if (!HoldsWildcard(sValueName) || keys.empty()) return "";
        std::vector<std::string> keyTexts;
        for (const REG_ENTRY& entry : keys) {
            if (!entry.sItem[0].empty()) keyTexts.push_back(entry.sItem[0]);
        }
        REG_ENTRIES values;
        if (!keyTexts.empty()) {
            const win::LONG listed =
                listings != nullptr ? listings->Values(keyTexts, values) : EnumRegValues(keyTexts, values);
            // A result of -1 ends with an empty string; the filter runs only when at least one
            // value was listed.
            if (listed == -1) return "";
            if (listed > 0) {
                if (sValueName.find('*') != std::string::npos) {
                    FilterRegStarPattern(values, sValueName, false);
                } else {
                    FilterRegQueryPattern(values, sValueName, false);
                }
            }
        }
        // Each kept value is written as the mark, then the key path, the separator and the value
        // name.
        for (const REG_ENTRY& entry : values) {
            if (entry.sItem[1].empty()) continue;
            result += kItemMark;
            result += entry.sItem[0];
            result += ScanEngineFormat::kFoundItemSeparator;
            result += entry.sItem[1];
        }
        return result;
    });
}

void SetRegValueRemoverFactory(RegValueRemoverFactory factory) {
    // A call that is already running keeps the remover it made; later calls use the new factory.
    std::lock_guard lock(gRemoverMutex);
    gRemoverFactory = std::move(factory);
}

void DelValueIfExistInKeyValues(const std::string& sText, const std::string& sKey, int iMode) {
    vantrell::ErrorTrap trap("DelValueIfExistInKeyValues");
    trap.step([&] {
        // An empty text would match the key's default value: nothing to delete by it.
        if (sText.empty() || (iMode != 1 && iMode != 2 && iMode != 3)) return;
        std::vector<std::string> keys{sKey};
        // Sized with one blank entry so that the listed values start at index 1, where the loop
        // starts.
        REG_ENTRIES values(1);
        EnumRegValues(keys, values);
        // Mode 2 compares the value's name (sItem[1]); modes 1 and 3 compare its data text
        // (sItem[2]).
        const size_t compared = iMode == 2 ? 1 : 2;
        std::unique_ptr<RegValueRemover> remover;
        for (size_t i = 1; i < values.size(); ++i) {
            if (!win::EqualsNoCase(values[i].sItem[compared], sText)) continue;
            // The remover is made only at the first match, so a key with no match never calls the
            // factory; a raise from the factory or from the removal leaves the step.
            if (!remover) remover = MakeRemover();
            remover->RemoveRegKeyValue(keys[0], values[i].sItem[1]);
        }
    });
}

void DeleteRegKeyTree(const std::string& sFullKeyPath) {
    const size_t slash = sFullKeyPath.find('\\');
    // The root's name is the text before the first backslash; a name that cRegistry does not know
    // gives 0, and nothing happens.
    const win::LONG root = cRegistry::RootFromName(sFullKeyPath.substr(0, slash));
    if (root == 0) return;
    // A path with no backslash leaves subKey empty, so the walk would start at the root itself.
    const std::string subKey = slash == std::string::npos ? std::string() : sFullKeyPath.substr(slash + 1);
    // A root or one of the system's own first-level keys is never removed whole.
    if (const auto refusal = RemovalGuard("", engine::EngineRegistrationKeys()).KeyRefusal(sFullKeyPath)) {
        vantrell::ReportError(win::RuntimeError(win::vbErrInvalidProcedureCall, "", *refusal), "DeleteRegKeyTree",
                              sFullKeyPath);
        return;
    }
    try {
        DeleteTree(root, subKey, sFullKeyPath);
    } catch (const std::exception&) {
        // Every failure is passed over: what could not be deleted stays.
    }
}

}  // namespace modReg
