#pragma once
// Registry text files (".reg"): "Windows Registry Editor Version 5.00" and "REGEDIT4".
// Reading checks the whole file before anything is applied; writing gives ANSI text, CR LF.
// The string types' hex data (hex(1), hex(2), hex(7)) is UTF-16LE in Version 5.00 files and single
// bytes in REGEDIT4 files. Names holding a line end are written with escapes: \n and \r inside
// quotes, and a key path with one is quoted inside its brackets: ["HKEY_CURRENT_USER\\a\nb"].
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "os/machine/Machine.h"
#include "os/types/WinTypes.h"

namespace win {

struct RegFileValue {
    std::string name;  // empty: the default value ("@")
    bool remove = false;  // "name"=-
    DWORD type = 0;
    std::string data;
};

struct RegFileKey {
    std::string path;  // with the root in full: "HKEY_LOCAL_MACHINE\SOFTWARE\..."
    bool remove = false;  // [-path]
    std::vector<RegFileValue> values;
};

struct RegFileContent {
    bool regedit4 = false;
    std::vector<RegFileKey> keys;
};

class RegFileError : public std::runtime_error {
public:
    RegFileError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), Line(line) {}
    int Line;
};

enum class RegFileDialect {
    // Text data as the header says.
    Standard,
    // The key texts of backup archives, which older kits wrote with a Version 5.00 header over
    // single-byte data and with line ends inside names as they stand: read both as such.
    Archive,
};

// Throws RegFileError naming the line at fault. Files saved by Windows' editor (UTF-16LE with a
// byte-order mark) are read too; a character outside the ANSI code page is refused.
RegFileContent ParseRegFile(std::string_view text, RegFileDialect dialect = RegFileDialect::Standard);
std::string FormatRegFile(const RegFileContent& content);

// The tree of a key of the current machine: the key, its values, then each sub-key's tree.
LONG ReadRegistryTree(std::string_view keyPath, RegFileContent& out);
// Applies a whole file in one transaction: all of it or, on any failure, nothing.
LONG ApplyRegFile(const RegFileContent& content);
// The same on the registry of a given machine, which need not be the current one.
LONG ApplyRegFile(const RegFileContent& content, const Machine& machine);

// Writes a key's tree to a file (through a temporary file and a rename).
LONG ExportRegFile(std::string_view keyPath, const std::filesystem::path& file, bool regedit4 = false);
// Reads and applies a file; on a fault `error` says what and where, and nothing is applied.
LONG ImportRegFile(const std::filesystem::path& file, std::string& error);

}  // namespace win
