#include "os/machine/MachineSetup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "os/files/FileAttributes.h"
#include "os/machine/Machine.h"
#include "os/registry/Registry.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;

// The machine holds the user's registry, logs and quarantined files: nobody but its owner may look.
TEST(MachineSetup, ANewMachineAndItsStoresArePrivateToTheOwner) {
    const mode_t saved = ::umask(022);
    {
        vantrell::test::TestMachine m;
        // Writes that create the stores' journals and new rows.
        m.WriteFile("C:\\data.txt", "x");
        ASSERT_TRUE(win::SetFileAttributes("C:\\data.txt", win::FILE_ATTRIBUTE_HIDDEN));
        win::HKEY key = nullptr;
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Private", 0, nullptr, 0, win::KEY_ALL_ACCESS,
                                      nullptr, &key, nullptr),
                  0);
        ASSERT_EQ(win::RegSetValueEx(key, "v", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>("1"), 2), 0);
        win::RegCloseKey(key);

        const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
        EXPECT_EQ(mode(m.Folder()), fs::perms::owner_all);
        const auto privateFile = fs::perms::owner_read | fs::perms::owner_write;
        std::size_t folders = 0, stores = 0;
        for (const auto& entry : fs::recursive_directory_iterator(m.Folder())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory()) {
                ++folders;
                EXPECT_EQ(mode(entry.path()), fs::perms::owner_all) << entry.path();
            } else if (name != "data.txt" && entry.is_regular_file()) {
                // The setup's files (hosts, settings) and the stores with their journals.
                if (name.find(".db") != std::string::npos) ++stores;
                EXPECT_EQ(mode(entry.path()), privateFile) << entry.path();
            }
        }
        EXPECT_GT(folders, 10u);
        EXPECT_GE(stores, 4u);  // both databases with their journals
    }
    ::umask(saved);
}

}  // namespace
