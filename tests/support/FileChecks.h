#pragma once
// What a test asks of files beyond their content: whether a file is still the same one (a rewrite
// through a temporary file and a rename makes a new one), what a folder holds (no temporary file
// left behind), and a moment in which no file can be written in full.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrell::test {

inline ino_t InodeOf(const std::filesystem::path& host) {
    struct stat st {};
    EXPECT_EQ(::stat(host.c_str(), &st), 0) << host;
    return st.st_ino;
}

inline std::vector<std::string> FileNamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// Runs `body` while no file of the process may grow past `bytes`: a write that needs more fails,
// even for root.
template <class Body>
void WhileFilesCannotGrowPast(rlim_t bytes, Body&& body) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = bytes;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    body();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
}

}  // namespace vantrell::test
