#include "common/modMain.h"

#include <exception>

#include "common/VBRuntime.h"
#include "os/files/PrivateProfile.h"
#include "os/processes/Processes.h"
#include "os/processes/SystemInfo.h"

namespace modMain {

std::string StripNulls(std::string& s) {
    const size_t nul = s.find('\0');
    if (nul != std::string::npos) s.erase(nul);
    return s;
}

win::LONG GetOSPlatform() {
    win::OSVERSIONINFO info;
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = 0xFFFFFFFF;  // a failed query leaves an unknown platform
    win::GetVersionEx(&info);
    switch (info.dwPlatformId) {
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        default: return -1;
    }
}

std::string ReadLangMessage(const std::string& sLangFile, const std::string& sKey, const std::string& sDefault) {
    constexpr win::DWORD kBufferSize = 500;
    // The reader writes the text and a NUL over a buffer of blanks; trimming the blanks leaves the
    // text (without its leading blanks) and that NUL, which is dropped last.
    std::string buffer(kBufferSize, ' ');
    win::GetPrivateProfileString("Messages", sKey.c_str(), sDefault.c_str(), buffer.data(), kBufferSize,
                                 sLangFile.c_str());
    std::string text = VBRuntime::Trim(buffer);
    if (text.empty()) return "";
    text.pop_back();
    return text;
}

std::string ImageFolder(const std::string& sDefault, win::HMODULE module) {
    char image[32768] = {};
    win::DWORD length = 0;
    try {
        length = win::GetModuleFileName(module, image, sizeof image);
    } catch (const std::exception&) {
        // No machine to map to.
        return sDefault;
    }
    if (length == 0 || length >= sizeof image) return sDefault;
    return FolderOfImage(std::string(image, length), sDefault);
}

std::string FolderOfImage(const std::string& sImage, const std::string& sDefault) {
    const size_t slash = sImage.rfind('\\');
    if (slash == std::string::npos) return sDefault;
    return slash <= 2 ? sImage.substr(0, 3) : sImage.substr(0, slash);
}

}  // namespace modMain
