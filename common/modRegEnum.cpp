#include "common/modRegEnum.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "os/types/RuntimeError.h"

#include "common/ErrorTrap.h"
#include "common/modMain.h"
#include "common/modReg.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"

namespace modReg {

namespace {

// First buffers of a read: a name of 254 characters and 4096 bytes of data fit. Larger items grow
// the buffers and are read again at the same index, so that nothing hides behind one of them.
constexpr win::DWORD kNameChars = 255;
constexpr win::DWORD kDataBytes = 4096;
// A key whose items keep changing size under us ends its listing after this many re-reads.
constexpr int kMaxRereads = 8;

// Windows keeps keys at most 512 levels deep; a deeper tree in the store is not walked further,
// so that no registry content makes the walk's paths grow without bound.
constexpr std::size_t kMaxDepth = 512;
constexpr long kOutOfStackSpace = 28;

class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (key != nullptr) win::RegCloseKey(key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    win::HKEY key = nullptr;
};

// Buffers reused across the items of one listing; they only grow.
struct ReadBuffers {
    std::string name = std::string(kNameChars, '\0');
    std::vector<win::BYTE> data = std::vector<win::BYTE>(kDataBytes);
};

// Reads value `index`: ERROR_SUCCESS with name, type and data filled, or the code that ends the
// listing.
win::LONG ReadValue(win::HKEY key, win::DWORD index, ReadBuffers& buffers, std::string& name, win::DWORD& type,
                    std::vector<win::BYTE>& data) {
    for (int attempt = 0;; ++attempt) {
        win::DWORD nameSize = static_cast<win::DWORD>(buffers.name.size());
        win::DWORD dataSize = static_cast<win::DWORD>(buffers.data.size());
        type = 0;
        const win::LONG rc = win::RegEnumValue(key, index, buffers.name.data(), &nameSize, nullptr, &type,
                                               buffers.data.data(), &dataSize);
        if (rc == win::ERROR_SUCCESS) {
            nameSize = std::min<win::DWORD>(nameSize, static_cast<win::DWORD>(buffers.name.size()));
            dataSize = std::min<win::DWORD>(dataSize, static_cast<win::DWORD>(buffers.data.size()));
            name.assign(buffers.name.data(), nameSize);
            data.assign(buffers.data.begin(), buffers.data.begin() + dataSize);
            return rc;
        }
        if (rc != static_cast<win::LONG>(win::ERROR_MORE_DATA) || attempt == kMaxRereads) return rc;
        // The name's size is not reported: ask the key for its longest name, at least doubling.
        win::DWORD longestName = 0;
        win::DWORD longestData = 0;
        win::RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                             &longestData, nullptr, nullptr);
        const size_t nameWanted = std::max<size_t>(buffers.name.size() * 2, size_t{longestName} + 1);
        const size_t dataWanted = std::max({buffers.data.size(), size_t{dataSize}, size_t{longestData}});
        buffers.name.resize(nameWanted, '\0');
        buffers.data.resize(dataWanted);
    }
}

// Reads sub-key `index`'s name: ERROR_SUCCESS, or the code that ends the listing.
win::LONG ReadSubKey(win::HKEY key, win::DWORD index, std::string& buffer, std::string& name) {
    std::string keyClass(kNameChars, '\0');
    for (int attempt = 0;; ++attempt) {
        win::DWORD nameSize = static_cast<win::DWORD>(buffer.size());
        win::DWORD classSize = static_cast<win::DWORD>(keyClass.size());
        const win::LONG rc =
            win::RegEnumKeyEx(key, index, buffer.data(), &nameSize, nullptr, keyClass.data(), &classSize, nullptr);
        if (rc == win::ERROR_SUCCESS) {
            name.assign(buffer.data(), std::min<size_t>(nameSize, buffer.size()));
            modMain::StripNulls(name);
            return rc;
        }
        if (rc != static_cast<win::LONG>(win::ERROR_MORE_DATA) || attempt == kMaxRereads) return rc;
        buffer.resize(buffer.size() * 2, '\0');
        keyClass.resize(keyClass.size() * 2, '\0');
    }
}

// Appends the values of one key; the key text is `keyText` as it stands after the open.
// Returns false when the key did not open. `whole`, when given, tells whether the listing read to
// its end without a failure.
bool AppendValues(std::string& keyText, REG_ENTRIES& Entries, win::LONG& result, vantrell::ErrorTrap& trap,
                  bool* whole = nullptr) {
    if (whole != nullptr) *whole = false;
    OpenKey open;
    if (RegGetKeyHandle(keyText, KEY_MASK_VALUES, open.key) != 0) {
        open.key = nullptr;
        return false;
    }
    trap.SetExtra("Unable to enum all the common registry keys of:" + keyText);
    ReadBuffers buffers;
    std::string name;
    std::vector<win::BYTE> data;
    for (win::DWORD index = 0;; ++index) {
        win::DWORD type = 0;
        win::LONG rc = win::ERROR_NO_MORE_ITEMS;
        // A read that fails ends the key; a value that cannot be turned into text is passed over.
        if (!trap.step([&] { rc = ReadValue(open.key, index, buffers, name, type, data); })) return true;
        if (rc != win::ERROR_SUCCESS) {
            if (whole != nullptr) *whole = rc == static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS);
            return true;
        }
        const bool taken = trap.step([&] {
            if (data.empty()) data.push_back(0);
            REG_ENTRY entry;
            entry.sItem[0] = keyText;
            entry.sItem[1] = std::move(name);
            modMain::StripNulls(entry.sItem[1]);
            entry.sItem[2] = RegDataToString(static_cast<win::LONG>(type), data);
            modMain::StripNulls(entry.sItem[2]);
            entry.iMatchIndex = 2;
            Entries.push_back(std::move(entry));
            result = static_cast<win::LONG>(Entries.size());
        });
        // A value passed over leaves the listing short of it.
        if (!taken) whole = nullptr;
    }
}

// Calls `each(name)` for every direct sub-key of `keyText` (opened with mask 8). Returns the
// number listed, -1 when the key did not open. `whole`, when given, tells whether the listing read
// to its end without a failure.
template <class F>
win::LONG ForEachSubKey(std::string& keyText, vantrell::ErrorTrap& trap, F&& each, bool* whole = nullptr) {
    if (whole != nullptr) *whole = false;
    OpenKey open;
    if (RegGetKeyHandle(keyText, KEY_MASK_ENUM, open.key) != 0) {
        open.key = nullptr;
        return -1;
    }
    std::string buffer(kNameChars, '\0');
    std::string name;
    win::LONG count = 0;
    for (win::DWORD index = 0;; ++index) {
        win::LONG rc = win::ERROR_NO_MORE_ITEMS;
        if (!trap.step([&] { rc = ReadSubKey(open.key, index, buffer, name); })) break;
        if (rc != win::ERROR_SUCCESS) {
            if (whole != nullptr) *whole = rc == static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS);
            break;
        }
        ++count;
        // A name passed over leaves the listing short of it.
        if (!trap.step([&] { each(name); })) whole = nullptr;
    }
    return count;
}

std::string JoinKey(const std::string& parent, const std::string& name) {
    std::string path;
    path.reserve(parent.size() + 1 + name.size());
    path += parent;
    path += '\\';
    path += name;
    return path;
}

REG_ENTRY KeyEntry(std::string text) {
    REG_ENTRY entry;
    entry.sItem[0] = std::move(text);
    entry.iMatchIndex = 0;
    return entry;
}

// Lists the sub-keys of `keyText` (opened with mask 8) at every depth, depth first, keeping the
// open keys on a stack of its own rather than the call stack: `visit(child)` runs for each
// sub-key, given its full path, before the sub-key's own are listed. Each key below `keyText`
// yields once before it is opened; once `stopped` says so the walk ends. Failures are reported
// through `trap` and the walk goes on. A sub-key more than kMaxDepth levels down is visited but
// not listed.
template <class Visit>
void WalkTree(std::string& keyText, vantrell::ErrorTrap& trap, const std::function<bool()>& stopped, Visit&& visit) {
    struct Level {
        OpenKey open;
        std::string text;
        win::DWORD index = 0;
    };
    std::deque<Level> levels;  // never moves its elements: each keeps its open key
    const auto enter = [&](std::string& text) {
        win::HKEY key = nullptr;
        if (RegGetKeyHandle(text, KEY_MASK_ENUM, key) != 0) return;
        levels.emplace_back();
        levels.back().open.key = key;
        levels.back().text = text;
    };
    trap.step([&] { enter(keyText); });
    std::string buffer(kNameChars, '\0');
    std::string name;
    while (!levels.empty() && !(stopped && stopped())) {
        Level& level = levels.back();
        win::LONG rc = win::ERROR_NO_MORE_ITEMS;
        if (!trap.step([&] { rc = ReadSubKey(level.open.key, level.index, buffer, name); }) || rc != win::ERROR_SUCCESS) {
            levels.pop_back();
            continue;
        }
        ++level.index;
        std::string child = JoinKey(level.text, name);
        bool deeper = false;
        trap.step([&] {
            visit(child);
            if (levels.size() > kMaxDepth) win::Raise(kOutOfStackSpace, "", "Out of stack space");
            deeper = true;
        });
        if (!deeper) continue;
        win::DoEvents();
        trap.step([&] { enter(child); });
    }
}

}  // namespace

win::LONG EnumRegValues(std::vector<std::string>& sKeys, REG_ENTRIES& Entries) {
    win::DoEvents();
    vantrell::ErrorTrap trap("EnumRegValues");
    win::LONG result = 0;
    for (std::string& keyText : sKeys) {
        trap.SetExtra("Unable to enum all the common registry keys of:" + keyText);
        trap.step([&] {
            if (!AppendValues(keyText, Entries, result, trap)) result = -1;
        });
    }
    return result;
}

win::LONG EnumerateRegKey(std::vector<std::string>& sKeys, REG_ENTRIES& Entries, bool bFullPath) {
    win::DoEvents();
    vantrell::ErrorTrap trap("EnumerateRegKey");
    win::LONG result = 0;
    for (std::string& keyText : sKeys) {
        trap.step([&] {
            const win::LONG count = ForEachSubKey(keyText, trap, [&](const std::string& name) {
                Entries.push_back(KeyEntry(bFullPath ? JoinKey(keyText, name) : name));
            });
            result = count < 0 ? -2 : count;
        });
    }
    return result;
}

win::LONG EnumerateRegKey(std::string& sKey, std::vector<std::string>& Names, bool& bWhole) {
    vantrell::ErrorTrap trap("EnumerateRegKey");
    win::LONG result = 0;
    bWhole = false;
    trap.step([&] {
        const win::LONG count =
            ForEachSubKey(sKey, trap, [&](const std::string& name) { Names.push_back(name); }, &bWhole);
        result = count < 0 ? -2 : count;
    });
    return result;
}

win::LONG EnumRegValues(std::string& sKey, REG_ENTRIES& Entries, bool& bWhole) {
    vantrell::ErrorTrap trap("EnumRegValues");
    win::LONG result = 0;
    bWhole = false;
    trap.SetExtra("Unable to enum all the common registry keys of:" + sKey);
    trap.step([&] {
        if (!AppendValues(sKey, Entries, result, trap, &bWhole)) result = -1;
    });
    return result;
}

void EnumerateAllRegKeys(std::vector<std::string>& sKeys, REG_ENTRIES& Entries,
                         const std::function<bool()>& stopped) {
    win::DoEvents();
    vantrell::ErrorTrap trap("EnumerateAllRegKeys");
    for (std::string& keyText : sKeys) {
        trap.step([&] {
            WalkTree(keyText, trap, stopped, [&](const std::string& child) { Entries.push_back(KeyEntry(child)); });
        });
    }
}

void EnumerateAllRegValues(std::vector<std::string>& sKeys, REG_ENTRIES& Entries,
                           const std::function<bool()>& stopped) {
    win::DoEvents();
    vantrell::ErrorTrap trap("EnumerateAllRegValues");
    for (std::string& keyText : sKeys) {
        trap.step([&] {
            WalkTree(keyText, trap, stopped, [&](const std::string& child) {
                std::vector<std::string> key{child};
                EnumRegValues(key, Entries);
            });
        });
    }
}

void EnumerateAllRegKeys_Values(std::vector<std::string>& sKeys, REG_ENTRIES& Entries,
                                const std::function<bool()>& stopped) {
    win::DoEvents();
    vantrell::ErrorTrap trap("EnumerateAllRegKeys_Values");
    for (std::string& keyText : sKeys) {
        trap.step([&] {
            WalkTree(keyText, trap, stopped, [&](const std::string& child) {
                Entries.push_back(KeyEntry(child));
                std::vector<std::string> key{child};
                EnumRegValues(key, Entries);
            });
            // The key's own values come after its whole tree.
            std::vector<std::string> self{keyText};
            EnumRegValues(self, Entries);
        });
    }
}

REG_ENTRIES CollectRegItems(REG_LOCATION_LISTS& Lists, const std::function<bool()>& stopped) {
    REG_ENTRIES entries;
    const auto asked = [&] { return stopped && stopped(); };
    EnumRegValues(Lists.Values, entries);
    if (!asked()) EnumerateAllRegKeys_Values(Lists.KeysValues, entries, stopped);
    if (!asked()) EnumerateRegKey(Lists.Keys, entries, false);
    if (!asked()) EnumerateAllRegValues(Lists.AllValues, entries, stopped);
    if (!asked()) EnumerateAllRegKeys(Lists.AllKeys, entries, stopped);
    return entries;
}

}  // namespace modReg
