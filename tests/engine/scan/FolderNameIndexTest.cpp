#include "engine/scan/FolderNameIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/EngineModuleState.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;

// The index answers every probe as FSO's FileExists and FolderExists would, whatever the folder
// holds: links of each kind, empty files, names Windows forbids, names the path mapping folds.
TEST(FolderNameIndexTest, AnswersAsTheFileSystemObjectWould) {
    ModuleState() = EngineModuleState{};
    vantrell::test::TestMachine m;
    m.WriteFile("C:\\Box\\file.exe", "x");
    m.WriteFile("C:\\Box\\Empty.txt", "");
    m.WriteFile("C:\\Box\\Long Name File.html", "x");
    m.WriteFile("C:\\Box\\Sub\\inner.dll", "x");
    m.WriteFile("C:\\Outside.txt", "x");
    m.WriteFile("C:\\Plain.txt", "x");
    const fs::path box = m.Host("C:\\Box");
    fs::create_symlink(m.Host("C:\\Outside.txt"), box / "linked.exe");
    fs::create_directory_symlink(box / "Sub", box / "LinkedDir");
    fs::create_symlink(box / "nowhere", box / "dangling.exe");
    std::ofstream(box / "what?.exe") << "x";
    fs::create_directory_symlink(box, m.Host("C:\\") / "BoxLink");

    const std::vector<std::string> folders = {"C:\\Box", "c:\\box", "C:\\Box\\Sub", "C:\\NoSuch", "C:\\Plain.txt",
                                              "C:\\BoxLink", "C:\\Box\\LinkedDir", "C:\\B*x"};
    const std::vector<std::string> names = {"file.exe", "FILE.EXE", "empty.txt", "Long Name File.html", "LONGNA~1.HTM",
                                            "sub", "inner.dll", "linked.exe", "LinkedDir", "dangling.exe",
                                            "what?.exe", "missing.exe", "file.exe.", " file.exe", "..", "."};
    FolderNameIndex index;
    for (const std::string& folder : folders) {
        const FolderNameIndex::Listing& listing = index.ListingOf(folder);
        for (const std::string& name : names) {
            const FolderNameIndex::Name probe(name);
            const std::string path = folder + "\\" + name;
            EXPECT_EQ(FolderNameIndex::Exists(listing, folder, probe, false), FSO().FileExists(path)) << path;
            EXPECT_EQ(FolderNameIndex::Exists(listing, folder, probe, true), FSO().FolderExists(path)) << path;
        }
    }
    EXPECT_TRUE(index.ListingOf("C:\\Box").bUsable);
    EXPECT_TRUE(index.ListingOf("C:\\NoSuch").bUsable) << "a missing folder holds nothing";
    EXPECT_FALSE(index.ListingOf("C:\\BoxLink").bUsable) << "a link is left to the file system";
    ModuleState() = EngineModuleState{};
}

// Folders of many names: every name is found, under any case, and no other.
TEST(FolderNameIndexTest, ListingOfManyNamesFindsEachOnce) {
    FolderNameIndex::Listing listing;
    for (int i = 0; i < 5000; ++i) listing.Add("NAME" + std::to_string(i) + ".EXE", FolderNameIndex::Kind::File);
    listing.Add("NAME7.EXE", FolderNameIndex::Kind::Folder);
    EXPECT_EQ(listing.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "name" + std::to_string(i) + ".exe";
        const FolderNameIndex::Name probe(name);
        const FolderNameIndex::Kind* kind = listing.Find(probe);
        ASSERT_NE(kind, nullptr) << name;
        EXPECT_EQ(*kind, i == 7 ? FolderNameIndex::Kind::Ambiguous : FolderNameIndex::Kind::File) << name;
    }
    const std::string other = "name5000.exe";
    EXPECT_EQ(listing.Find(FolderNameIndex::Name(other)), nullptr);
}

}  // namespace
