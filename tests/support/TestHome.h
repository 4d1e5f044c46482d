#pragma once
// What Qt and the program keep per user (compiled movies, font caches, settings) goes into the
// build folder while tests run, never into the real home folder. Child programs inherit it.
#include <cstdlib>
#include <string>

namespace vantrell::test {

inline void UseTestHome() {
    static const bool done = [] {
        const std::string home = std::string(VANTRELL_BIN_DIR) + "/../test-home";
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        return true;
    }();
    (void)done;
}

}  // namespace vantrell::test
