/*
 * Reads the version texts of a file's version resource, sums a file's bytes by XOR and measures a
 * folder tree. A version read loads the resource, takes the language and code page of its first
 * translation as a key, and queries "\StringFileInfo\<key>\<field>" for each field, copying each
 * text with a bound on its length. The engine and the program differ in that bound and in what
 * happens on failure. The engine keeps the first failure as an exception_ptr, so the read and its
 * report can run on different threads. The program logs each failed statement and goes on.
 */
#include "common/modFileFolderInfo.h"

#include <cstdio>
#include <limits>

#include "common/ErrorTrap.h"
#include "os/files/FileHandles.h"
#include "os/files/FileSystemObject.h"
#include "os/processes/KernelObject.h"
#include "os/types/RuntimeError.h"
#include "os/files/VersionInfo.h"

namespace modFileFolder {
namespace {

// Copy limits including the NUL: at most 999 characters for the engine and 254 for the program.
constexpr std::size_t kEngineTextBuffer = 1000;
constexpr std::size_t kProgramTextBuffer = 255;

// The text a query points to, read no further than the end of the resource and the buffer (one
// place kept for the NUL).
std::string CopyVersionText(const std::string& subBlock, const std::vector<std::uint8_t>& resource,
                            std::size_t bufferSize) {
    if (resource.empty()) return "";
    void* found = nullptr;
    win::UINT length = 0;
    if (!win::VerQueryValue(resource.data(), subBlock.c_str(), &found, &length) || found == nullptr) return "";
    const auto* text = static_cast<const std::uint8_t*>(found);
    const std::uint8_t* end = resource.data() + resource.size();
    // VerQueryValue hands back a pointer into the resource; one outside it is raised rather than
    // read.
    if (text < resource.data() || text >= end)
        win::Raise(win::vbErrInvalidProcedureCall, "modFileFolder", "A version text lies outside its resource");
    std::string copy;
    // Stops at the first NUL, at the end of the resource, or after bufferSize - 1 characters. For
    // example, with 255 a 300-character text comes back as its first 254 characters.
    for (std::size_t i = 0; text + i < end && i + 1 < bufferSize && text[i] != 0; ++i)
        copy += static_cast<char>(text[i]);
    return copy;
}

// Loads the resource, reading the file once; false (nothing to read) when the file has none.
bool LoadVersionResource(const std::string& sFileName, std::vector<std::uint8_t>& resource) {
    return win::LoadFileVersionInfo(sFileName.c_str(), resource) != 0;
}

// "040904B0": the language and code page of the resource's first translation; "" when it has no
// translation table.
std::string FirstTranslationKey(const std::vector<std::uint8_t>& resource) {
    void* found = nullptr;
    win::UINT length = 0;
    if (!win::VerQueryValue(resource.data(), "\\VarFileInfo\\Translation", &found, &length) || found == nullptr)
        return "";
    const auto* table = static_cast<const std::uint8_t*>(found);
    if (length < 4 || table < resource.data() || table + 4 > resource.data() + resource.size())
        win::Raise(win::vbErrInvalidProcedureCall, "modFileFolder", "The version resource's translation table is cut short");
    const unsigned language = table[0] | (table[1] << 8);
    const unsigned codePage = table[2] | (table[3] << 8);
    char key[16];
    // Both words are printed as four upper-case hexadecimal digits each, giving the
    // eight-character key used in the StringFileInfo paths.
    std::snprintf(key, sizeof key, "%04X%04X", language, codePage);
    return key;
}

// `run` decides how a failing field is handled. Run bare, a throw ends the loop, so only the
// earlier fields are filled. Through ErrorTrap::step, the failure is logged and the next field is
// still read.
template <class Run>
void FillFields(const std::string& key, const std::vector<std::uint8_t>& resource, std::size_t bufferSize,
                vantrell::FILE_VERSION_INFO& info, Run run) {
    const std::string prefix = "\\StringFileInfo\\" + key + "\\";
    const std::pair<const char*, std::string*> fields[] = {
        {"CompanyName", &info.CompanyName},       {"FileDescription", &info.FileDescription},
        {"FileVersion", &info.FileVersion},       {"InternalName", &info.InternalName},
        {"LegalCopyright", &info.LegalCopyright}, {"OriginalFileName", &info.OriginalFileName},
        {"ProductName", &info.ProductName},       {"ProductVersion", &info.ProductVersion},
    };
    for (const auto& [name, field] : fields)
        run([&] { *field = CopyVersionText(prefix + name, resource, bufferSize); });
}

}  // namespace

std::string QueryVersionString(const std::string& subBlock, const std::vector<std::uint8_t>& resource) {
    return CopyVersionText(subBlock, resource, kEngineTextBuffer);
}

namespace {

// The version texts of a resource `load` gives (false: none), field after field.
template <class Load>
std::exception_ptr ReadInformation(Load load, vantrell::FILE_VERSION_INFO& info) {
    try {
        std::vector<std::uint8_t> resource;
        // A file with no resource, or one with no translation table, is not a failure: the result
        // is null and `info` keeps what it had.
        if (!load(resource)) return nullptr;
        const std::string key = FirstTranslationKey(resource);
        if (key.empty()) return nullptr;
        FillFields(key, resource, kEngineTextBuffer, info, [](auto&& statement) { statement(); });
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

std::exception_ptr ReadFileInformation(const std::string& sFileName, vantrell::FILE_VERSION_INFO& info) {
    return ReadInformation([&](std::vector<std::uint8_t>& resource) { return LoadVersionResource(sFileName, resource); },
                           info);
}

std::exception_ptr ReadFileInformation(const win::MachineFolder& folder, const std::string& sName,
                                       vantrell::FILE_VERSION_INFO& info, bool listedPlain, struct stat* opened) {
    // Cleared first, so a load that opens no file leaves st_mode at 0 for the caller.
    if (opened != nullptr) opened->st_mode = 0;
    return ReadInformation(
        [&](std::vector<std::uint8_t>& resource) {
            return win::LoadFileVersionInfo(folder, sName, resource, listedPlain, opened) != 0;
        },
        info);
}

void ReportFileInformationError(const std::string& sFileName, std::exception_ptr error) {
    vantrell::ErrorTrap trap("GetFileInformation");
    trap.SetExtra("Unable to get version information of file:" + sFileName);
    // The caller's exception_ptr becomes the trap's current error, so the report is the same one
    // GetFileInformation makes on its own thread.
    trap.fail(vantrell::CurrentError(std::move(error)));
}

bool GetFileInformation(std::string sFileName, vantrell::FILE_VERSION_INFO& info) {
    std::exception_ptr error = ReadFileInformation(sFileName, info);
    if (!error) return true;
    ReportFileInformationError(sFileName, std::move(error));
    return false;
}

namespace Program {

std::string QueryVersionString(const std::string& subBlock, const std::vector<std::uint8_t>& resource) {
    return CopyVersionText(subBlock, resource, kProgramTextBuffer);
}

bool GetFileInformation(std::string sFileName, vantrell::FILE_VERSION_INFO& info) {
    vantrell::ErrorTrap trap("GetFileInformation");
    trap.SetExtra("Unable to get version information of file:" + sFileName);
    std::vector<std::uint8_t> resource;
    bool loaded = false;
    trap.step([&] { loaded = LoadVersionResource(sFileName, resource); });
    if (!loaded) return true;
    std::string key;
    trap.step([&] { key = FirstTranslationKey(resource); });
    if (key.empty()) return true;
    FillFields(key, resource, kProgramTextBuffer, info, [&](auto&& statement) { trap.step(statement); });
    return true;
}

}  // namespace Program

std::uint8_t XorByteArray(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i) sum ^= bytes[i];
    return sum;
}

std::uint8_t GetFileXorChecksum(const std::string& sFileName) {
    // Unreadable files are expected here (locked images, vanished files): no report, result 0.
    try {
        // Sharing read and write lets the file be read while another process holds it open for
        // writing.
        const win::HANDLE file = win::CreateFile(sFileName.c_str(), win::GENERIC_READ,
                                                 win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                                                 win::OPEN_EXISTING, 0, nullptr);
        if (file == win::INVALID_HANDLE_VALUE || file == nullptr) return 0;
        struct Closer {
            win::HANDLE h;
            ~Closer() { win::CloseHandle(h); }
        } closer{file};
        // The file is read in 64 KiB pieces. `first` skips only byte 0 of the whole file, so the
        // result equals XorByteArray over the full content.
        std::vector<std::uint8_t> chunk(64 * 1024);
        std::uint8_t sum = 0;
        bool first = true;
        for (;;) {
            win::DWORD got = 0;
            // A failed read returns 0 even after earlier pieces have been summed.
            if (!win::ReadFile(file, chunk.data(), static_cast<win::DWORD>(chunk.size()), &got, nullptr)) return 0;
            if (got == 0) break;
            std::size_t i = 0;
            if (first) {
                i = 1;
                first = false;
            }
            for (; i < got; ++i) sum ^= chunk[i];
        }
        return sum;
    } catch (...) {
        return 0;
    }
}

std::int32_t GetFolderSize(const std::string& sPath) {
    if (sPath.empty()) return 0;
    const win::ULONGLONG size = win::FileSystemObject().GetFolder(sPath).Size();
    // The limit is 2147483647 bytes. A tree of 2147483648 bytes raises overflow instead of
    // wrapping to a negative number.
    if (size > static_cast<win::ULONGLONG>(std::numeric_limits<std::int32_t>::max()))
        win::Raise(win::vbErrOverflow, "modFileFolder", "Overflow");
    return static_cast<std::int32_t>(size);
}

}  // namespace modFileFolder
