/*
 * Copies every regular file under the source tree's resources/movies and resources/program into
 * the test machine, placing each at the same relative path beneath kProgramFolder, so tests find
 * the shipped files where the product reads them.
 */
#pragma once
// A test machine with the shipped movies and skin in its program folder, and Qt running.
#include <filesystem>
#include <fstream>
#include <string>

#include "components/qtui/UiLoop.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

inline constexpr const char* kProgramFolder = "C:\\Program Files\\Vantrell";

inline void InstallResources(const TestMachine& machine) {
    const std::filesystem::path resources = std::filesystem::path(VANTRELL_SOURCE_DIR) / "resources";
    for (const char* folder : {"movies", "program"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(resources / folder)) {
            if (!entry.is_regular_file()) continue;
            // A host file at resources/movies/a/b.avi becomes kProgramFolder\a\b.avi; both trees
            // map onto the same root, and forward slashes from the host path are turned into
            // backslashes.
            std::string windows =
                std::string(kProgramFolder) + "\\" + std::filesystem::relative(entry.path(), resources / folder).string();
            for (char& c : windows)
                if (c == '/') c = '\\';
            std::ifstream in(entry.path(), std::ios::binary);
            machine.WriteFile(windows, std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
}

}  // namespace vantrell::test
