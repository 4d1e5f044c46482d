#pragma once
// ShellExecute: runs a program of the machine or hands a document, folder or address to the
// host's opener. Never goes through a shell command line: a program gets an argument vector.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "os/windows/ShowCommands.h"
#include "os/types/WinTypes.h"

namespace win {

constexpr UINT SE_ERR_FNF = 2;
constexpr UINT SE_ERR_PNF = 3;
constexpr UINT SE_ERR_ACCESSDENIED = 5;
constexpr UINT SE_ERR_OOM = 8;
constexpr UINT SE_ERR_SHARE = 26;
constexpr UINT SE_ERR_ASSOCINCOMPLETE = 27;
constexpr UINT SE_ERR_NOASSOC = 31;
constexpr UINT SE_ERR_DLLNOTFOUND = 32;

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

// The result is a number above 32 on success, else an SE_ERR_ code (also the last error).
HINSTANCE ShellExecute(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCmd);
inline HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                               INT showCmd) {
    return ShellExecute(hwnd, verb, file, parameters, directory, showCmd);
}

struct SHELLEXECUTEINFO {
    DWORD cbSize = sizeof(SHELLEXECUTEINFO);
    ULONG fMask = 0;
    HWND hwnd = 0;
    LPCSTR lpVerb = nullptr;
    LPCSTR lpFile = nullptr;
    LPCSTR lpParameters = nullptr;
    LPCSTR lpDirectory = nullptr;
    INT nShow = SW_SHOWNORMAL;
    HINSTANCE hInstApp = nullptr;  // the ShellExecute-style result
    HANDLE hProcess = nullptr;     // with SEE_MASK_NOCLOSEPROCESS, when a program was started
};
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

// A parameters text split the way Windows programs split their command line: blanks separate,
// double quotes group, backslashes are literal except before a double quote.
std::vector<std::string> SplitParameters(std::string_view parameters);

// What opens documents, folders and addresses: the host's desktop by default.
struct OpenRequest {
    std::string verb;         // "open" when none was given
    std::string target;       // the Windows path, or the address as given
    std::filesystem::path hostPath;  // empty for an address
    bool isFolder = false;
    std::string parameters;
    std::string directory;
    INT show = SW_SHOWNORMAL;
};

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // 0 when the target was handed over, else an SE_ERR_ code.
    virtual UINT Open(const OpenRequest& request) = 0;
};

// Starts xdg-open on the host path (or address); SE_ERR_NOASSOC when it is not installed.
class XdgOpener : public DocumentOpener {
public:
    UINT Open(const OpenRequest& request) override;
};

// For tests and headless runs: records every request and answers with a set result.
class RecordingOpener : public DocumentOpener {
public:
    explicit RecordingOpener(UINT result = 0) : result_(result) {}
    UINT Open(const OpenRequest& request) override;
    std::vector<OpenRequest> Requests() const;

private:
    mutable std::mutex mutex_;
    UINT result_;
    std::vector<OpenRequest> requests_;
};

// Replaces the opener (nullptr: back to XdgOpener); returns the one in place before.
std::shared_ptr<DocumentOpener> SetDocumentOpener(std::shared_ptr<DocumentOpener> opener);
std::shared_ptr<DocumentOpener> GetDocumentOpener();

}  // namespace win
