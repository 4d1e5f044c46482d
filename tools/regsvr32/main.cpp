// regsvr32: registers an in-process server of the machine by loading it and calling its
// DllRegisterServer; /u removes the registrations of every class whose InprocServer32 names the
// file, without loading it: a module being removed may be hostile and is never run.
//
//   regsvr32 [/s] [/u] [--machine DIR] FILE
// FILE is a Windows path of the machine ("C:\Program Files\Vantrell\Engine.dll") or a host path
// inside it. The machine is DIR, else $VANTRELL_MACHINE, else the default one.
#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"
#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/road/Road.h"
#include "os/types/Text.h"

namespace {

int Usage() {
    std::cerr << "usage: regsvr32 [/s] [/u] [--machine DIR] FILE\n";
    return 2;
}

std::string HexCode(win::HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

bool LooksLikeWindowsPath(const std::string& text) {
    return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

// The file as the machine names it, and where it is on the host.
bool ResolveFile(const std::string& arg, std::string& windowsPath, std::filesystem::path& hostPath) {
    if (LooksLikeWindowsPath(arg)) {
        const auto normal = win::NormalizeWindowsPath(arg);
        const auto host = normal ? win::PathForLibrary(*normal) : std::nullopt;
        if (!host) return false;
        windowsPath = *normal;
        hostPath = *host;
        return true;
    }
    std::error_code ec;
    const auto absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(arg, ec), ec);
    if (ec) return false;
    const auto drive = std::filesystem::weakly_canonical(win::CurrentMachine().DriveC(), ec);
    if (ec) return false;
    const auto relative = absolute.lexically_relative(drive);
    if (relative.empty() || *relative.begin() == "..") return false;
    windowsPath = "C:";
    for (const auto& part : relative) {
        if (part.empty() || part == ".") continue;
        windowsPath += '\\';
        windowsPath += part.string();
    }
    hostPath = absolute;
    return true;
}

int Register(const std::string& windowsPath, const std::filesystem::path& hostPath, bool silent) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(hostPath, ec)) {
        std::cerr << "regsvr32: " << windowsPath << " was not found\n";
        return 3;
    }
    win::CoInitialize(nullptr);
    void* module = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        win::CoUninitialize();
        std::cerr << "regsvr32: " << windowsPath << " could not be loaded: " << dlerror() << "\n";
        return 3;
    }
    using Entry = win::HRESULT (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, "DllRegisterServer"));
    if (!entry) {
        win::CoUninitialize();
        std::cerr << "regsvr32: " << windowsPath << " has no entry point DllRegisterServer\n";
        return 4;
    }
    const win::HRESULT hr = entry();
    win::ErrorInfo info;
    const bool hasInfo = win::FAILED(hr) && win::GetErrorInfo(info);
    win::CoUninitialize();
    // The module stays loaded until the process ends: objects it made may still be releasing.
    if (win::FAILED(hr)) {
        std::cerr << "regsvr32: DllRegisterServer in " << windowsPath << " failed with " << HexCode(hr)
                  << (hasInfo && !info.Description.empty() ? ": " + info.Description : "") << "\n";
        return 5;
    }
    if (!silent) std::cout << "DllRegisterServer in " << windowsPath << " succeeded.\n";
    return 0;
}

int Unregister(const std::string& windowsPath, bool silent) {
    int removed = 0;
    const win::HRESULT hr = win::UnregisterServerFile(windowsPath, &removed);
    if (win::FAILED(hr)) {
        std::cerr << "regsvr32: removing the classes of " << windowsPath << " failed with " << HexCode(hr) << "\n";
        return 5;
    }
    if (!silent)
        std::cout << "Removed the registration of " << removed << (removed == 1 ? " class" : " classes") << " of "
                  << windowsPath << ".\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool silent = false;
    bool unregister = false;
    std::optional<std::string> machine;
    std::optional<std::string> file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (win::EqualsNoCase(arg, "/s") || win::EqualsNoCase(arg, "-s")) {
            silent = true;
        } else if (win::EqualsNoCase(arg, "/u") || win::EqualsNoCase(arg, "-u")) {
            unregister = true;
        } else if (arg == "--machine" && i + 1 < argc) {
            machine = argv[++i];
        } else if (!file && !arg.empty() && arg != "--machine" && !(arg[0] == '/' && arg.size() <= 3) &&
                   !(arg[0] == '-' && arg.size() > 1)) {
            file = arg;
        } else {
            return Usage();
        }
    }
    if (!file) return Usage();
    try {
        if (machine) win::UseMachine(*machine);
        (void)win::CurrentMachine();
        std::string windowsPath;
        std::filesystem::path hostPath;
        if (!ResolveFile(*file, windowsPath, hostPath)) {
            std::cerr << "regsvr32: " << *file << " is not a file of the machine\n";
            return 3;
        }
        return unregister ? Unregister(windowsPath, silent) : Register(windowsPath, hostPath, silent);
    } catch (const std::exception& e) {
        std::cerr << "regsvr32: " << e.what() << "\n";
        return 1;
    }
}
