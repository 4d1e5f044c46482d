// reg: the machine's registry from the command line, with the syntax of Windows' reg.exe.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "os/machine/Machine.h"
#include "os/registry/RegFile.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace {

using namespace win;

int Usage() {
    // Returns 2 for bad arguments; failed operations return 1 through Fail.
    std::cerr << "usage: reg [--machine DIR] COMMAND ...\n"
                 "  reg query KEY [/v NAME | /ve] [/s]\n"
                 "  reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"
                 "  reg delete KEY [/v NAME | /ve | /va] [/f]\n"
                 "  reg export KEY FILE [/y]\n"
                 "  reg import FILE\n"
                 "  reg protect KEY      make KEY and everything below it read-only for the user\n"
                 "  reg unprotect KEY    undo reg protect\n"
                 "KEY is ROOT\\SubKey with ROOT one of HKLM, HKCU, HKCR, HKU, HKCC (or in full).\n"
                 "TYPE is REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY, REG_NONE.\n"
                 "The machine is DIR, else $VANTRELL_MACHINE, else the default machine.\n";
    return 2;
}

int Fail(const std::string& message) {
    std::cerr << "ERROR: " << message << "\n";
    return 1;
}

std::string ErrorText(LONG rc) {
    // Cast to DWORD because the Windows error constants are unsigned, while the registry calls
    // return LONG.
    switch (static_cast<DWORD>(rc)) {
        case ERROR_FILE_NOT_FOUND: return "The system was unable to find the specified registry key or value.";
        case ERROR_ACCESS_DENIED: return "Access is denied.";
        case ERROR_INVALID_PARAMETER: return "Invalid key name.";
        default: return "The operation failed (error " + std::to_string(rc) + ").";
    }
}

// The parsed arguments of one command; which fields are read depends on the command.
struct Options {
    std::vector<std::string> positional;
    std::optional<std::string> valueName;  // /v NAME, or "" for /ve
    bool allValues = false;  // /va
    bool recurse = false;  // /s in query
    bool force = false;
    // Kept uppercased by ParseOptions, so "reg_dword" is accepted.
    std::string type = "REG_SZ";
    std::optional<std::string> data;
    // Read only when separatorGiven is set, since '\0' is also the default separator Add splits
    // on.
    char separator = '\0';
    bool separatorGiven = false;
};

// Matches switches case-insensitively and collects everything else as positional. The command must
// already be uppercased because /S means a separator only for ADD and only when a value follows;
// for other commands it means recursion.
bool ParseOptions(const std::string& command, int argc, char** argv, int first, Options& o) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string upper = ToUpper(arg);
        const bool more = i + 1 < argc;
        if (upper == "/V" && more) {
            o.valueName = argv[++i];
        } else if (upper == "/VE") {
            o.valueName = "";
        } else if (upper == "/VA") {
            o.allValues = true;
        } else if (upper == "/S" && command == "ADD" && more) {
            const std::string s = argv[++i];
            if (s.size() != 1) return false;
            o.separator = s[0];
            o.separatorGiven = true;
        } else if (upper == "/S") {
            o.recurse = true;
        } else if (upper == "/F" || upper == "/Y") {
            o.force = true;
        } else if (upper == "/T" && more) {
            o.type = ToUpper(argv[++i]);
        } else if (upper == "/D" && more) {
            o.data = argv[++i];
        } else if (arg.size() >= 2 && arg.size() <= 3 && arg[0] == '/') {
            return false;
        } else {
            o.positional.push_back(arg);
        }
    }
    return true;
}

// On success the caller owns key and must close it; rc is set in every case, and an unparsable
// path gives ERROR_INVALID_PARAMETER, shown as "Invalid key name.".
bool OpenPath(const std::string& keyPath, REGSAM access, HKEY& key, LONG& rc) {
    HKEY root = nullptr;
    std::string subKey;
    if (!SplitRegistryPath(keyPath, root, subKey)) {
        rc = static_cast<LONG>(ERROR_INVALID_PARAMETER);
        return false;
    }
    rc = RegOpenKeyEx(root, subKey.c_str(), 0, access, &key);
    return rc == 0;
}

std::string TypeName(DWORD type) {
    switch (type) {
        case REG_NONE: return "REG_NONE";
        case REG_SZ: return "REG_SZ";
        case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
        case REG_BINARY: return "REG_BINARY";
        case REG_DWORD: return "REG_DWORD";
        case REG_MULTI_SZ: return "REG_MULTI_SZ";
        default: return "0x" + std::to_string(type);
    }
}

std::string DataText(DWORD type, const std::string& data) {
    // 16 bytes hold the longest text written, "0xffffffff" plus its nul.
    char buffer[16];
    if (type == REG_SZ || type == REG_EXPAND_SZ) return StripAtNul(data);
    // The four bytes are read little-endian: 01 00 00 00 prints as 0x1. A DWORD value of any other
    // size is shown as hexadecimal bytes instead.
    if (type == REG_DWORD && data.size() == 4) {
        const auto b = [&](int i) { return static_cast<DWORD>(static_cast<unsigned char>(data[i])); };
        std::snprintf(buffer, sizeof buffer, "0x%x", b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
        return buffer;
    }
    // The strings are joined with the two characters "\0" and the list stops at the first empty
    // string, so "a\0b\0\0" prints as a\0b.
    if (type == REG_MULTI_SZ) {
        std::string out;
        for (const std::string& part : Split(data, '\0')) {
            if (part.empty()) break;
            out += (out.empty() ? "" : "\\0") + part;
        }
        return out;
    }
    std::string out;
    // Other types are shown as uppercase hexadecimal pairs: bytes 0A FF become "0AFF".
    for (unsigned char c : data) {
        std::snprintf(buffer, sizeof buffer, "%02X", c);
        out += buffer;
    }
    return out;
}

void PrintValues(const RegFileKey& key, const std::optional<std::string>& only) {
    for (const RegFileValue& v : key.values) {
        // The match ignores case, and an empty name selects the default value, shown as (Default).
        if (only && !EqualsNoCase(*only, v.name)) continue;
        std::cout << "    " << (v.name.empty() ? "(Default)" : v.name) << "    " << TypeName(v.type) << "    "
                  << DataText(v.type, v.data) << "\n";
    }
}

// The key itself as a tree of one: its values, and its sub-keys' names (without their trees).
LONG ReadKey(const std::string& keyPath, RegFileContent& tree, std::vector<std::string>& subKeys) {
    HKEY key = nullptr;
    LONG rc = 0;
    if (!OpenPath(keyPath, KEY_READ, key, rc)) return rc;
    HKEY root = nullptr;
    std::string subKey;
    // Not checked because OpenPath has already parsed the same path.
    SplitRegistryPath(keyPath, root, subKey);
    RegFileKey item;
    item.path = RootKeyName(root);
    // Empty parts are dropped, so doubled or trailing backslashes in the argument do not appear in
    // the printed path.
    for (const std::string& part : Split(subKey, '\\'))
        if (!part.empty()) item.path += "\\" + part;
    std::string name(MAX_VALUE_NAME + 1, '\0');
    std::vector<BYTE> data(4096);
    // Ends at the first nonzero result; the normal end is ERROR_NO_MORE_ITEMS at the index past
    // the last value.
    for (DWORD i = 0; rc == 0; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD dataSize = static_cast<DWORD>(data.size());
        rc = RegEnumValue(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        // The data buffer grows to the size the call reported; nameSize is reset because the first
        // call may have changed it, and the value is read once more.
        if (rc == static_cast<LONG>(ERROR_MORE_DATA)) {
            data.resize(dataSize);
            nameSize = static_cast<DWORD>(name.size());
            rc = RegEnumValue(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        }
        if (rc == 0)
            item.values.push_back(RegFileValue{name.substr(0, nameSize), false, type,
                                               std::string(data.begin(), data.begin() + dataSize)});
    }
    // Runs only when the values were listed to their end. rc is not changed inside, so the loop
    // ends at the first failing RegEnumKeyEx.
    for (DWORD i = 0; rc == static_cast<LONG>(ERROR_NO_MORE_ITEMS); ++i) {
        char child[MAX_KEY_NAME + 1];
        DWORD size = sizeof child;
        if (RegEnumKeyEx(key, i, child, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
        subKeys.push_back(item.path + "\\" + std::string(child, size));
    }
    RegCloseKey(key);
    // Any other error from listing the values is returned, and the key is not added to the tree.
    if (rc != static_cast<LONG>(ERROR_NO_MORE_ITEMS)) return rc;
    tree.keys.push_back(std::move(item));
    return 0;
}

int Query(const Options& o) {
    if (o.positional.size() != 1) return Usage();
    // Without /s only the key is read, however large the tree below it.
    RegFileContent tree;
    std::vector<std::string> subKeys;
    // With /s, ReadRegistryTree fills the tree with the whole subtree and subKeys stays empty;
    // without it, ReadKey adds just the key and its children's names.
    const LONG rc = o.recurse ? ReadRegistryTree(o.positional[0], tree) : ReadKey(o.positional[0], tree, subKeys);
    if (rc != 0) return Fail(ErrorText(rc));
    if (o.recurse) {
        // Check access as a read would.
        HKEY key = nullptr;
        LONG openRc = 0;
        if (!OpenPath(o.positional[0], KEY_READ, key, openRc)) return Fail(ErrorText(openRc));
        RegCloseKey(key);
    }
    // Without /v, any successful read counts as found; with /v only the keys holding that value
    // are printed, and none at all is reported as not found.
    bool found = !o.valueName.has_value();
    for (const RegFileKey& k : tree.keys) {
        bool show = !o.valueName;
        if (o.valueName)
            for (const RegFileValue& v : k.values) show = show || EqualsNoCase(v.name, *o.valueName);
        if (!show) continue;
        found = true;
        std::cout << "\n" << k.path << "\n";
        PrintValues(k, o.valueName);
        // A blank line follows each key only in the plain listing of a single key.
        if (!o.valueName && !o.recurse) std::cout << "\n";
    }
    // Only the plain listing has sub-key names to print, since subKeys is filled only without /s.
    if (!o.valueName)
        for (const std::string& path : subKeys) std::cout << path << "\n";
    std::cout << "\n";
    if (!found) return Fail(ErrorText(static_cast<LONG>(ERROR_FILE_NOT_FOUND)));
    return 0;
}

bool ParseNumber(const std::string& text, DWORD& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 takes "0x10" as 16, "010" as 8 and "10" as 10.
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // Rejects trailing text and values over 32 bits; a leading '-' is refused because strtoull
    // would accept it and wrap the value.
    if (*end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') return false;
    out = static_cast<DWORD>(v);
    return true;
}

int Add(const Options& o) {
    if (o.positional.size() != 1) return Usage();
    HKEY root = nullptr;
    std::string subKey;
    if (!SplitRegistryPath(o.positional[0], root, subKey)) return Fail(ErrorText(ERROR_INVALID_PARAMETER));
    DWORD type = REG_SZ;
    std::string bytes;
    // A missing /d counts as empty data, and as 0 for REG_DWORD.
    const std::string data = o.data.value_or("");
    if (o.type == "REG_SZ" || o.type == "REG_EXPAND_SZ") {
        type = o.type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        // The string is stored with its terminating nul.
        bytes = data + '\0';
    } else if (o.type == "REG_MULTI_SZ") {
        type = REG_MULTI_SZ;
        const char separator = o.separatorGiven ? o.separator : '\0';
        // "\0" between the strings, as reg.exe takes it.
        std::string text = data;
        // Without /s the two characters "\0" separate the strings: "a\0b" becomes a, b and is
        // stored as "a\0b\0\0". With /s ';' the text "a;;b" gives the same bytes, because empty
        // parts are dropped.
        if (!o.separatorGiven) {
            std::string out;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '0') {
                    out.push_back('\0');
                    ++i;
                } else {
                    out.push_back(text[i]);
                }
            }
            text = out;
        }
        for (const std::string& part : Split(text, separator))
            if (!part.empty()) bytes += part + '\0';
        bytes += '\0';
    } else if (o.type == "REG_DWORD") {
        type = REG_DWORD;
        DWORD v = 0;
        if (o.data && !ParseNumber(data, v)) return Fail("Invalid REG_DWORD data: " + data);
        // Stored little-endian: 258 becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    } else if (o.type == "REG_BINARY" || o.type == "REG_NONE") {
        type = o.type == "REG_BINARY" ? REG_BINARY : REG_NONE;
        if (data.size() % 2 != 0) return Fail("Binary data needs an even number of hexadecimal digits.");
        for (size_t i = 0; i < data.size(); i += 2) {
            DWORD v = 0;
            const std::string pair = data.substr(i, 2);
            char* end = nullptr;
            v = static_cast<DWORD>(std::strtoul(pair.c_str(), &end, 16));
            // strtoul would also accept a sign, leading space or an "x" prefix, so those
            // characters are refused explicitly; "0aFF" gives the bytes 0A FF.
            if (*end != '\0' || pair.find_first_of("+- x") != std::string::npos)
                return Fail("Invalid binary data: " + data);
            bytes.push_back(static_cast<char>(v));
        }
    } else {
        return Fail("Invalid type " + o.type + ".");
    }
    HKEY key = nullptr;
    // Creates the key or opens the existing one; without /v or /ve only the key is made and no
    // value is written.
    LONG rc = RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != 0) return Fail(ErrorText(rc));
    if (o.valueName) {
        DWORD size = 0;
        // Without /f an existing value is left alone, but a key created just above stays.
        if (!o.force && RegQueryValueEx(key, o.valueName->c_str(), nullptr, nullptr, nullptr, &size) == 0) {
            RegCloseKey(key);
            return Fail("The value exists; add /f to overwrite it.");
        }
        rc = RegSetValueEx(key, o.valueName->c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size()));
    }
    RegCloseKey(key);
    if (rc != 0) return Fail(ErrorText(rc));
    std::cout << "The operation completed successfully.\n";
    return 0;
}

// Only an answer starting with y or Y counts as yes; an empty line or end of input means no, and
// the caller then returns 0 without deleting.
bool Confirm(const std::string& question) {
    std::cout << question << " (Yes/No)? " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// Deletes a key and its tree, deepest keys first, through the calls any program uses. The keys
// on the way down stay open in a list, not on the call stack, so no depth of tree exhausts it.
LONG DeleteTree(HKEY root, const std::string& subKey) {
    // One open key on the way down; its name is relative to the level below it, and the first
    // level's name is subKey relative to root.
    struct Level {
        HKEY key;
        std::string name;  // as its parent knows it
    };
    std::vector<Level> levels;
    HKEY top = nullptr;
    LONG rc = RegOpenKeyEx(root, subKey.c_str(), 0, KEY_ALL_ACCESS, &top);
    if (rc != 0) return rc;
    levels.push_back(Level{top, subKey});
    char name[MAX_KEY_NAME + 1];
    while (!levels.empty()) {
        HKEY child = nullptr;
        // Always index 0, because each child deleted shifts the rest down. Once rc is nonzero no
        // more keys are entered and the remaining levels are only closed, not deleted.
        if (rc == 0 && RegEnumKey(levels.back().key, 0, name, sizeof name) == 0) {
            rc = RegOpenKeyEx(levels.back().key, name, 0, KEY_ALL_ACCESS, &child);
            if (rc == 0) {
                levels.push_back(Level{child, name});
                continue;
            }
        }
        // No sub-key left (or a failure): close this key and delete it from its parent.
        const Level done = std::move(levels.back());
        levels.pop_back();
        RegCloseKey(done.key);
        // The parent is the level below in the list, or root for the first level.
        if (rc == 0) rc = RegDeleteKey(levels.empty() ? root : levels.back().key, done.name.c_str());
    }
    return rc;
}

int Delete(const Options& o) {
    if (o.positional.size() != 1) return Usage();
    HKEY root = nullptr;
    std::string subKey;
    if (!SplitRegistryPath(o.positional[0], root, subKey)) return Fail(ErrorText(ERROR_INVALID_PARAMETER));
    LONG rc = 0;
    if (o.valueName || o.allValues) {
        // /va takes precedence over /v when both are given.
        const std::string what = o.allValues ? "all values" : "the registry value " + *o.valueName;
        if (!o.force && !Confirm("Delete " + what)) return 0;
        HKEY key = nullptr;
        rc = RegOpenKeyEx(root, subKey.c_str(), 0, KEY_ALL_ACCESS, &key);
        if (rc == 0) {
            if (o.allValues) {
                // RegEnumValue rewrites size on each call, so it is reset before the next call.
                char name[16384];
                DWORD size = sizeof name;
                // Index 0 again, because each deleted value shifts the rest down; the loop stops
                // at the first failed delete or when no value is left.
                while (rc == 0 && RegEnumValue(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) == 0) {
                    rc = RegDeleteValue(key, name);
                    size = sizeof name;
                }
            } else {
                rc = RegDeleteValue(key, o.valueName->c_str());
            }
            RegCloseKey(key);
        }
    } else {
        // Without a sub-key the path names only a root, which is refused before any question is
        // asked.
        if (subKey.empty()) return Fail("A root key cannot be deleted.");
        // The link would stop the delete only after the tree it stands for had gone; the set it
        // names goes no more than the link.
        if (KeyKeptForRegistryLink(o.positional[0])) return Fail(ErrorText(static_cast<LONG>(ERROR_ACCESS_DENIED)));
        if (!o.force && !Confirm("Permanently delete the registry key " + o.positional[0])) return 0;
        rc = DeleteTree(root, subKey);
    }
    if (rc != 0) return Fail(ErrorText(rc));
    std::cout << "The operation completed successfully.\n";
    return 0;
}

int Export(const Options& o) {
    if (o.positional.size() != 2) return Usage();
    HKEY key = nullptr;
    LONG rc = 0;
    // Opened only to report a missing key or refused access the same way as query does; the key is
    // closed before the export.
    if (!OpenPath(o.positional[0], KEY_READ, key, rc)) return Fail(ErrorText(rc));
    RegCloseKey(key);
    rc = ExportRegFile(o.positional[0], o.positional[1]);
    if (rc != 0) return Fail(ErrorText(rc));
    std::cout << "The operation completed successfully.\n";
    return 0;
}

int Import(const Options& o) {
    if (o.positional.size() != 1) return Usage();
    std::string error;
    // The message comes from ImportRegFile itself, not from ErrorText.
    if (ImportRegFile(o.positional[0], error) != 0) return Fail(error);
    std::cout << "The operation completed successfully.\n";
    return 0;
}

int Protect(const Options& o, bool on) {
    if (o.positional.size() != 1) return Usage();
    // on is true for reg protect and false for reg unprotect.
    const LONG rc = SetKeyReadOnlyForUser(o.positional[0], on);
    if (rc != 0) return Fail(ErrorText(rc));
    std::cout << "The operation completed successfully.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    std::optional<std::string> machine;
    // --machine may be repeated before the command; the last one given wins, also over one given
    // after the command.
    while (first < argc && std::strcmp(argv[first], "--machine") == 0) {
        if (first + 1 >= argc) return Usage();
        machine = argv[first + 1];
        first += 2;
    }
    if (first >= argc) return Usage();
    // Uppercased, so commands are case-insensitive.
    const std::string command = ToUpper(argv[first]);
    Options o;
    // --machine may also come after the command.
    std::vector<char*> rest;
    for (int i = first + 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--machine") == 0 && i + 1 < argc) {
            machine = argv[++i];
        } else {
            rest.push_back(argv[i]);
        }
    }
    // The remaining arguments, without --machine, are parsed from index 0.
    if (!ParseOptions(command, static_cast<int>(rest.size()), rest.data(), 0, o)) return Usage();
    try {
        // Selected inside the try, so an error raised while selecting the machine is printed as an
        // error with status 1.
        if (machine) win::UseMachine(*machine);
        if (command == "QUERY") return Query(o);
        if (command == "ADD") return Add(o);
        if (command == "DELETE") return Delete(o);
        if (command == "EXPORT") return Export(o);
        if (command == "IMPORT") return Import(o);
        if (command == "PROTECT") return Protect(o, true);
        if (command == "UNPROTECT") return Protect(o, false);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return Usage();
}
