#pragma once
// A file of the machine opened once for reading by a scanner, through the machine's own calls, so
// its rules (no links, names Windows forbids) hold: its size, then its digest from the same handle.
#include <cstdint>
#include <string>
#include <vector>

#include "os/types/WinTypes.h"

class ScannedFile {
public:
    explicit ScannedFile(const std::string& sPath);
    ~ScannedFile();
    ScannedFile(const ScannedFile&) = delete;
    ScannedFile& operator=(const ScannedFile&) = delete;

    bool IsOpen() const;
    // The size; -1 when the file is not open or its size cannot be read.
    std::int64_t Size() const;
    // The MD5 digest of the rest of the file (32 lower-case hexadecimal digits) read through
    // `buffer` (kept by the caller across files); empty when it cannot be read.
    std::string Md5(std::vector<char>& buffer);

    // Size of the file at `sPath`; run-time error 53 (File not found) raised for `sProcedure` when
    // it cannot be opened or sized.
    static std::int64_t LengthOf(const std::string& sPath, const char* sProcedure);
    // Whether `sPath` names a file of the machine that is neither a folder nor a link.
    static bool IsPlainFile(const std::string& sPath);

    static constexpr std::size_t kReadSize = 64 * 1024;

private:
    win::HANDLE handle_;
};
