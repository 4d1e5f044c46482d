#pragma once
// modFileFolder: what a file says about itself (its version texts) and what its content sums to
// (the one-byte XOR checksum and the MD5 digest), and the size of a folder's tree.
#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "common/FileVersionInfo.h"

namespace win {
class MachineFolder;
}

namespace modFileFolder {

// Fills `info` from the first translation of the file's version resource, field after field; a
// file without a usable resource leaves it as it was. False after a trapped error
// ("GetFileInformation"), with the fields before the failing one filled.
bool GetFileInformation(std::string sFileName, vantrell::FILE_VERSION_INFO& info);
// The same in two halves, for a reader on another thread: the failure that stopped the read, if
// any, without a report; and its report, as GetFileInformation makes it.
std::exception_ptr ReadFileInformation(const std::string& sFileName, vantrell::FILE_VERSION_INFO& info);
void ReportFileInformationError(const std::string& sFileName, std::exception_ptr error);
// ReadFileInformation of the file `sName` of a folder held open, as its listing named it: a walk
// reads the files of a folder without reaching each from drive C: again. `listedPlain`: the
// listing found a plain file there (WIN32_FIND_DATA::bPlainFile). `opened`, when given, receives
// the fstat of the file read (st_mode 0: none was opened).
std::exception_ptr ReadFileInformation(const win::MachineFolder& folder, const std::string& sName,
                                       vantrell::FILE_VERSION_INFO& info, bool listedPlain = false,
                                       struct stat* opened = nullptr);

// The text at `subBlock` of a loaded version resource (at most 999 characters), or "".
std::string QueryVersionString(const std::string& subBlock, const std::vector<std::uint8_t>& resource);

// The XOR of the file's bytes from the second to the last; 0 for an empty file and, silently, for
// one that cannot be read. The file is read in pieces, never whole.
std::uint8_t GetFileXorChecksum(const std::string& sFileName);

// The XOR of the elements from index 1 to the last.
std::uint8_t XorByteArray(const std::vector<std::uint8_t>& bytes);

// The file's MD5 digest as 32 lower-case hexadecimal digits; "" when the file cannot be read.
std::string GetFileMd5(const std::string& sFileName);

// Bytes in the folder and everything below it; 0 for an empty path. Raises run-time error 76 for a
// missing folder and 6 (overflow) for a tree of 2 GB or more.
std::int32_t GetFolderSize(const std::string& sPath);

// The program's own copies: every statement that fails is logged and passed over, so the record
// gets whatever could be read and the result is always true; texts are cut at 254 characters.
namespace Program {
bool GetFileInformation(std::string sFileName, vantrell::FILE_VERSION_INFO& info);
std::string QueryVersionString(const std::string& subBlock, const std::vector<std::uint8_t>& resource);
}  // namespace Program

}  // namespace modFileFolder
