#pragma once
// A folder for the wildcard pass's tests, C:\Sys, holding what a system folder may: names that
// differ in case alone, long names with short forms (~1, ~2), names with several dots or none,
// links to a file, to a folder and to nothing, a pipe, a name Windows forbids, and sub-folders
// with content; and the wildcard paths asked of it, as the definitions may spell them.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestMachine.h"

namespace vantrell::test {

inline void WriteWildFolder(const TestMachine& m) {
    for (const char* name : {"bench1w.dll", "Bench12WX.DLL", "BENCH1Wa.dll", "bench1w.dll.bak", "bench1w", "a.b", "ab",
                             "axb", "a.b.c.dll", "x.dll", "X.DLL.txt", "Dup.dll", "DUP.DLL", "dUp.Dll", "Long Name Library.dll",
                             "Long Name Other.dll", "longna~1.txt", "skin.dll", "Read Me", "e.x.e", "sys.", "sys"})
        m.WriteFile(std::string("C:\\Sys\\") + name, "x");
    for (const char* folder : {"Skins", "SkinPack.dll", "Program Data", "Sub1", "sub2", "SUB3.dir"})
        std::filesystem::create_directories(m.Host(std::string("C:\\Sys\\") + folder));
    m.WriteFile("C:\\Sys\\Sub1\\inner.dll", "x");
    m.WriteFile("C:\\Sys\\sub2\\Inner.DLL", "x");
    m.WriteFile("C:\\Sys\\sub2\\Deep\\x.dll", "x");
    m.WriteFile("C:\\Sys\\Program Data\\Long Inner Name.dll", "x");
    m.WriteFile("C:\\Outside.dll", "x");
    const std::filesystem::path sys = m.Host("C:\\Sys");
    std::filesystem::create_symlink(m.Host("C:\\Outside.dll"), sys / "link.dll");
    std::filesystem::create_directory_symlink(sys / "Sub1", sys / "LinkDir");
    std::filesystem::create_symlink(sys / "nowhere", sys / "dangling.dll");
    ::mkfifo((sys / "pipe.dll").c_str(), 0600);
    ::mkfifo((sys / "Pipes").c_str(), 0600);
    std::ofstream(sys / "what?.dll") << "x";
}

// Patterns over C:\Sys, each asked for files and for folders: heads, tails, both and neither;
// "?" and "." before a wildcard or at the end (the system's own rules differ there); short forms;
// several wildcard segments; and what the search takes apart ("/", empty segments, doubled "\").
inline const std::vector<std::string>& WildPatterns() {
    static const std::vector<std::string> patterns = {
        "C:\\Sys\\bench1w*.dll", "C:\\SYS\\BENCH1W*.DLL", "C:\\sys\\Bench1W*", "C:\\Sys\\bench*w*.dll",
        "C:\\Sys\\*.dll", "C:\\Sys\\*W.DLL", "C:\\Sys\\*", "C:\\Sys\\*.*", "C:\\Sys\\*1w*", "C:\\Sys\\a?b",
        "C:\\Sys\\?ench1w*", "C:\\Sys\\bench1w.*", "C:\\Sys\\axb.*", "C:\\Sys\\bench1w*.", "C:\\Sys\\*.", "C:\\Sys\\sys.*",
        "C:\\Sys\\e.x*", "C:\\Sys\\*.x*", "C:\\Sys\\LONGNA~1.DLL", "C:\\Sys\\LONGNA~*", "C:\\Sys\\long*",
        "C:\\Sys\\*name*", "C:\\Sys\\*~*", "C:\\Sys\\Skin*", "C:\\Sys\\link*", "C:\\Sys\\pipe*", "C:\\Sys\\dangling*",
        "C:\\Sys\\dup.dll", "C:\\Sys\\DUP*", "C:\\Sys\\what*", "C:\\Sys\\Read Me", "C:\\Sys\\x.dll",
        "C:\\Sys\\Sub*\\inner.dll", "C:\\Sys\\*\\*.dll", "C:\\Sys\\Sub?\\Deep\\*", "C:\\Sys\\*\\*\\*",
        "C:\\Sys\\P*\\LONGIN~1.DLL", "C:\\Sys\\bench1w", "C:\\Sys\\a/b*", "C:\\Sys\\", "C:\\Sys\\\\*.dll",
        "C:\\Sys\\*\\", "C:\\NoSuch\\*.dll", "Sys\\*.dll", "*.dll", "C:\\Sys\\bench1w.dll\\*"};
    return patterns;
}

}  // namespace vantrell::test
