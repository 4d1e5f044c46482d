/*
 * Checks that SafePathComponent turns any name into one file-name component: separators and
 * reserved or control characters become "_", leading blanks and dots and trailing dots and blanks
 * go, an empty result becomes "_", and device names get a leading "_".
 */
#include "common/SafePathComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(SafePathComponentTest, ReducesANameToOneComponent) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Foo", "Foo"},
        {"Adware.Win32 (v2)", "Adware.Win32 (v2)"},
        {"a\\b/c", "a_b_c"},
        {"..\\..\\Windows", "_.._Windows"},
        {"x:y*z?\"<>|", "x_y_z_____"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"   ", "_"},
        {" .hidden", "hidden"},
        {"name. .", "name"},
        {std::string("tab\tnew\nline"), "tab_new_line"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"COM1", "_COM1"},
        {"lpt9.log", "_lpt9.log"},
        {"COM10", "COM10"},
        {"CONSOLE", "CONSOLE"},
    };
    // Only an exact device stem counts, so COM10 and CONSOLE stay unchanged.
    for (const auto& [name, safe] : cases) EXPECT_EQ(SafePathComponent(name), safe) << name;
}

}  // namespace
