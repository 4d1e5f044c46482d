#include "engine/scan/FolderNameIndex.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/EngineModuleState.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;

// C:\Box with files of each kind, a sub-folder and a link to it, C:\Plain.txt, and C:\BoxLink,
// a link to the box; the host path of the box.
fs::path WriteBox(vantrell::test::TestMachine& m) {
    m.WriteFile("C:\\Box\\file.exe", "x");
    m.WriteFile("C:\\Box\\Empty.txt", "");
    m.WriteFile("C:\\Box\\Long Name File.html", "x");
    m.WriteFile("C:\\Box\\Sub\\inner.dll", "x");
    m.WriteFile("C:\\Plain.txt", "x");
    const fs::path box = m.Host("C:\\Box");
    fs::create_directory_symlink(box / "Sub", box / "LinkedDir");
    fs::create_directory_symlink(box, m.Host("C:\\") / "BoxLink");
    return box;
}

// The index answers every probe as FSO's FileExists and FolderExists would, whatever the folder
// holds: links of each kind, empty files, names Windows forbids, names the path mapping folds.
TEST(FolderNameIndexTest, AnswersAsTheFileSystemObjectWould) {
    ModuleState() = EngineModuleState{};
    vantrell::test::TestMachine m;
    const fs::path box = WriteBox(m);
    m.WriteFile("C:\\Outside.txt", "x");
    fs::create_symlink(m.Host("C:\\Outside.txt"), box / "linked.exe");
    fs::create_symlink(box / "nowhere", box / "dangling.exe");
    std::ofstream(box / "what?.exe") << "x";

    const std::vector<std::string> folders = {"C:\\Box", "c:\\box", "C:\\Box\\Sub", "C:\\NoSuch", "C:\\Plain.txt",
                                              "C:\\BoxLink", "C:\\Box\\LinkedDir", "C:\\B*x"};
    const std::vector<std::string> names = {"file.exe", "FILE.EXE", "empty.txt", "Long Name File.html", "LONGNA~1.HTM",
                                            "sub", "inner.dll", "linked.exe", "LinkedDir", "dangling.exe",
                                            "what?.exe", "missing.exe", "file.exe.", " file.exe", "..", "."};
    // Listings keeping every name, or the expected ones alone: all of them expected before the
    // folders are listed, a part of them only after the first folders were, or each by its probe
    // (as the name pass expects a name again, in case the definitions changed); expected one by
    // one or staged together (the case variants among them staged twice).
    enum class Expecting { Nothing, AllFirst, PartLate, ByProbe, AllStaged, PartLateStaged };
    const auto expect = [&](FolderNameIndex& index, bool staged, size_t first, size_t every) {
        FolderNameIndex::Staged batch;
        for (size_t n = first; n < names.size(); n += every) {
            if (staged)
                batch.Add(names[n]);
            else
                index.Expect(FolderNameIndex::Name(names[n]));
        }
        if (staged) index.Expect(std::move(batch));
    };
    for (const Expecting expecting : {Expecting::Nothing, Expecting::AllFirst, Expecting::PartLate, Expecting::ByProbe,
                                      Expecting::AllStaged, Expecting::PartLateStaged}) {
        SCOPED_TRACE(static_cast<int>(expecting));
        const bool staged = expecting == Expecting::AllStaged || expecting == Expecting::PartLateStaged;
        const bool partLate = expecting == Expecting::PartLate || expecting == Expecting::PartLateStaged;
        FolderNameIndex index;
        std::vector<FolderNameIndex::Kind> kinds;
        if (expecting != Expecting::Nothing && expecting != Expecting::ByProbe) expect(index, staged, 0, partLate ? 2 : 1);
        for (size_t f = 0; f < folders.size(); ++f) {
            const std::string& folder = folders[f];
            if (partLate && f == 3) expect(index, staged, 1, 2);
            const std::uint32_t listing = index.ListingOf(folder);
            for (const std::string& name : names) {
                const FolderNameIndex::Name probe(name);
                if (expecting == Expecting::ByProbe) {
                    index.ExpectKindsOf(probe, kinds);
                } else {
                    index.KindsOf(probe, kinds);
                }
                ASSERT_EQ(kinds.size(), index.ListingCount());
                EXPECT_EQ(kinds[listing], index.KindIn(probe, listing));
                const std::string path = folder + "\\" + name;
                EXPECT_EQ(index.Exists(listing, folder, probe, kinds[listing], false), FSO().FileExists(path)) << path;
                EXPECT_EQ(index.Exists(listing, folder, probe, kinds[listing], true), FSO().FolderExists(path)) << path;
                EXPECT_EQ(index.FileExists(folder, name), FSO().FileExists(path)) << path;
                EXPECT_EQ(index.FolderExists(folder, name), FSO().FolderExists(path)) << path;
            }
        }
        // Every earlier listing still answers each name.
        for (const std::string& folder : folders) {
            for (const std::string& name : names) {
                const std::string path = folder + "\\" + name;
                EXPECT_EQ(index.FileExists(folder, name), FSO().FileExists(path)) << path;
                EXPECT_EQ(index.FolderExists(folder, name), FSO().FolderExists(path)) << path;
            }
        }
    }
    FolderNameIndex index;
    EXPECT_TRUE(index.Usable(index.ListingOf("C:\\Box")));
    EXPECT_EQ(index.ListingOf("c:\\box"), index.ListingOf("c:\\box")) << "each folder is listed once";
    EXPECT_TRUE(index.Usable(index.ListingOf("C:\\NoSuch"))) << "a missing folder holds nothing";
    EXPECT_FALSE(index.Usable(index.ListingOf("C:\\BoxLink"))) << "a link is left to the file system";
    ModuleState() = EngineModuleState{};
}

// A full path is answered from the listings of the folders above it as FSO would answer it,
// whatever lies on the way: folders that are not there, files, links, names the mapping folds.
TEST(FolderNameIndexTest, FullPathsAnswerAsTheFileSystemObjectWould) {
    ModuleState() = EngineModuleState{};
    vantrell::test::TestMachine m;
    WriteBox(m);
    m.WriteFile("C:\\Box\\Sub\\Deep\\deep.exe", "x");

    const std::vector<std::string> paths = {
        "C:\\Box\\file.exe", "c:\\BOX\\FILE.EXE", "C:\\Box", "C:\\Box\\Sub", "C:\\Box\\Sub\\inner.dll",
        "C:\\box\\sub\\deep\\DEEP.EXE", "C:\\Box\\Sub\\Deep", "C:\\Box\\Empty.txt", "C:\\Box\\LONGNA~1.HTM",
        "C:\\Box\\missing.exe", "C:\\NoSuch\\file.exe", "C:\\NoSuch\\Deeper\\file.exe", "C:\\NoSuch",
        "C:\\Plain.txt", "C:\\Plain.txt\\file.exe", "C:\\BoxLink\\file.exe", "C:\\BoxLink",
        "C:\\Box\\LinkedDir\\inner.dll", "C:\\Box\\LinkedDir", "C:\\Box\\\\file.exe", "C:\\Box\\",
        "C:\\Box.\\file.exe", "C:\\Box\\Sub\\..\\file.exe", "C:", "C:\\", "Box\\file.exe", "", "D:\\Box\\file.exe",
        "C:\\B*x\\file.exe", "C:\\\\Box\\file.exe", "C:\\Box\\Sub\\\\\\inner.dll", "C:\\NoSuch\\\\file.exe",
        "C:\\Plain.txt\\\\file.exe", "C:\\BoxLink\\\\file.exe", "C:\\Box\\ \\\\file.exe"};
    // Twice through: the second time every folder on the way is known already.
    FolderNameIndex index;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& path : paths) {
            EXPECT_EQ(index.PathExists(path, false), FSO().FileExists(path)) << path;
            EXPECT_EQ(index.PathExists(path, true), FSO().FolderExists(path)) << path;
        }
    }
    ModuleState() = EngineModuleState{};
}

// Separators in a row before the name read as one: such a path is looked up in the listing its
// single-separator form was, made once for the index, not asked of the file system (definitions
// write "%TMP%\\name", the macro ending in a separator of its own).
TEST(FolderNameIndexTest, SeparatorsInARowAreLookedUpInTheSameListing) {
    ModuleState() = EngineModuleState{};
    vantrell::test::TestMachine m;
    WriteBox(m);
    const struct {
        std::string listed;   // probed first: its folders are listed
        std::string doubled;  // the same place written with separators in a row
        bool bFolder;
    } cases[] = {
        {"C:\\Box\\file.exe", "C:\\Box\\\\file.exe", false},
        {"C:\\Box\\Sub\\inner.dll", "C:\\Box\\Sub\\\\\\inner.dll", false},
        {"C:\\Box\\Sub", "C:\\Box\\\\Sub", true},
    };
    for (const auto& c : cases) {
        FolderNameIndex index;
        ASSERT_TRUE(index.PathExists(c.listed, c.bFolder)) << c.listed;
        // Gone behind the index's back: only its listing still holds it.
        fs::remove_all(m.Host(c.listed));
        ASSERT_FALSE(c.bFolder ? FSO().FolderExists(c.listed) : FSO().FileExists(c.listed)) << c.listed;
        EXPECT_TRUE(index.PathExists(c.doubled, c.bFolder)) << c.doubled;
        if (c.bFolder) {
            m.WriteFile("C:\\Box\\Sub\\inner.dll", "x");
        } else {
            m.WriteFile(c.listed, "x");
        }
    }
    ModuleState() = EngineModuleState{};
}

// Many folders of many names: every name is found in its own folders only, under any case, and
// two entries of one folder under one name that differ in kind are left to the file system.
TEST(FolderNameIndexTest, ManyFoldersOfManyNamesAnswerEachProbe) {
    using Kind = FolderNameIndex::Kind;
    vantrell::test::TestMachine m;
    FolderNameIndex index;
    constexpr std::uint32_t kFolders = 50;
    for (std::uint32_t folder = 0; folder < kFolders; ++folder) {
        const std::uint32_t listing = index.ListingOf("C:\\Folder" + std::to_string(folder));
        ASSERT_EQ(listing, folder);
        for (int i = 0; i < 200; ++i)
            if (static_cast<std::uint32_t>(i) % kFolders == folder || i % 7 == 0)
                index.Add(listing, "NAME" + std::to_string(i) + ".EXE", i % 2 == 0 ? Kind::File : Kind::Folder);
        if (folder == 3) index.Add(listing, "NAME3.EXE", Kind::File);
    }
    std::vector<Kind> kinds;
    for (int i = 0; i < 201; ++i) {
        const std::string name = "name" + std::to_string(i) + ".exe";
        const FolderNameIndex::Name probe(name);
        EXPECT_EQ(FolderNameIndex::Hash(probe.sUpper), probe.hash) << name;
        index.KindsOf(probe, kinds);
        ASSERT_EQ(kinds.size(), kFolders);
        for (std::uint32_t folder = 0; folder < kFolders; ++folder) {
            Kind expected = Kind::None;
            if (i < 200 && (static_cast<std::uint32_t>(i) % kFolders == folder || i % 7 == 0))
                expected = i % 2 == 0 ? Kind::File : Kind::Folder;
            if (i == 3 && folder == 3) expected = Kind::Ambiguous;
            EXPECT_EQ(kinds[folder], expected) << name << " in " << folder;
            EXPECT_EQ(index.KindIn(probe, folder), expected) << name << " in " << folder;
        }
    }
}

// A database's names staged together fill a table of many slots in the order of their slots:
// every name is kept (or not) and answers exactly as when each is expected alone, case variants and
// names asked of the file system among them.
TEST(FolderNameIndexTest, ManyNamesStagedTogetherAnswerAsEachExpectedAlone) {
    using Kind = FolderNameIndex::Kind;
    vantrell::test::TestMachine m;
    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i)
        names.push_back((i % 3 == 0 ? "Name" : "name") + std::to_string(i % 90000) + (i % 1000 == 7 ? "?.exe" : ".exe"));
    FolderNameIndex staged, alone;
    FolderNameIndex::Staged batch;
    for (const std::string& name : names) {
        batch.Add(name);
        alone.Expect(FolderNameIndex::Name(name));
    }
    ASSERT_EQ(batch.size(), names.size());
    EXPECT_EQ(batch.Hashes()[5], FolderNameIndex::Name(names[5]).hash);
    staged.Expect(std::move(batch));
    for (FolderNameIndex* index : {&staged, &alone}) {
        const std::uint32_t listing = index->ListingOf("C:\\Folder");
        for (int i = 0; i < 95000; i += 5) index->Add(listing, "NAME" + std::to_string(i) + ".EXE", Kind::File);
        index->Add(listing, "NAME7?.EXE", Kind::File);
    }
    int found = 0;
    for (size_t i = 0; i < names.size(); i += 3) {
        const FolderNameIndex::Name probe(names[i]);
        const Kind kind = staged.KindIn(probe, 0);
        EXPECT_EQ(kind, alone.KindIn(probe, 0)) << names[i];
        found += kind == Kind::File;
    }
    EXPECT_GT(found, 5000);
    // A name never expected is not kept: the file system answers for it.
    EXPECT_EQ(staged.KindIn(FolderNameIndex::Name("NAME91000.EXE"), 0), Kind::Ambiguous);

    // Names staged once the index holds others (and a listing) are kept as well.
    FolderNameIndex::Staged late;
    for (int i = 0; i < 2000; ++i) {
        late.Add("late" + std::to_string(i) + ".dll");
        alone.Expect(FolderNameIndex::Name("late" + std::to_string(i) + ".dll"));
    }
    staged.Expect(std::move(late));
    for (FolderNameIndex* index : {&staged, &alone}) {
        const std::uint32_t listing = index->ListingOf("C:\\Other");
        for (int i = 0; i < 2000; i += 2) index->Add(listing, "LATE" + std::to_string(i) + ".DLL", Kind::Folder);
    }
    for (int i = 0; i < 2000; ++i) {
        const FolderNameIndex::Name probe("Late" + std::to_string(i) + ".dll");
        EXPECT_EQ(staged.KindIn(probe, 1), i % 2 == 0 ? Kind::Folder : Kind::None) << i;
        EXPECT_EQ(staged.KindIn(probe, 0), alone.KindIn(probe, 0)) << i;
    }
}

// A pass probing its staged names in their order has each answered at its place as a search of
// the table answers it; another name at a place (definitions loaded again), a place past the
// batch or a table grown since (its slots moved) is left to the search.
TEST(FolderNameIndexTest, StagedNamesAreAnsweredAtTheirPlaceAsASearchAnswersThem) {
    using Kind = FolderNameIndex::Kind;
    vantrell::test::TestMachine m;
    const std::vector<std::string> names = {"a.exe", "B.EXE", "b.exe", "what?.exe", "c.dll", "a.exe", "d.sys"};
    for (const bool grown : {false, true}) {
        SCOPED_TRACE(grown ? "grown after staging" : "as staged");
        FolderNameIndex index;
        FolderNameIndex::Staged batch;
        for (const std::string& name : names) batch.Add(name);
        index.Expect(std::move(batch));
        if (grown)
            for (int i = 0; i < 1000; ++i) index.Expect(FolderNameIndex::Name("more" + std::to_string(i) + ".exe"));
        const std::uint32_t one = index.ListingOf("C:\\One");
        const std::uint32_t two = index.ListingOf("C:\\Two");
        index.Add(one, "A.EXE", Kind::File);
        index.Add(two, "A.EXE", Kind::Folder);
        index.Add(two, "D.SYS", Kind::File);
        index.Add(two, "D.SYS", Kind::Folder);
        index.Add(one, "UNEXPECTED.EXE", Kind::File);
        std::vector<Kind> atPlace, searched;
        for (size_t i = 0; i < names.size(); ++i) {
            const FolderNameIndex::Name name(names[i]);
            const bool answered = index.StagedKindsOf(i, name, atPlace);
            EXPECT_EQ(answered, !grown && !name.bAsk) << names[i];
            index.ExpectKindsOf(name, searched);
            if (answered) {
                EXPECT_EQ(atPlace, searched) << names[i];
            }
        }
        index.KindsOf(FolderNameIndex::Name("a.exe"), searched);
        EXPECT_EQ(searched, (std::vector<Kind>{Kind::File, Kind::Folder}));
        index.KindsOf(FolderNameIndex::Name("D.sys"), searched);
        EXPECT_EQ(searched, (std::vector<Kind>{Kind::None, Kind::Ambiguous}));
        EXPECT_FALSE(index.StagedKindsOf(0, FolderNameIndex::Name("d.sys"), atPlace));
        EXPECT_FALSE(index.StagedKindsOf(names.size(), FolderNameIndex::Name("a.exe"), atPlace));
        EXPECT_EQ(index.StagedKindsOf(5, FolderNameIndex::Name("A.Exe"), atPlace), !grown) << "any case of the name";
    }
}

// Room for the names of a big database is megabytes of fresh memory, cleared by the system page by
// page at its first touch: the index lets its caller's loop run after each large page it fills (a
// table of 524,288 slots of 16 bytes is four), and what it then expects and lists answers as ever.
TEST(FolderNameIndexTest, RoomForManyNamesIsMadeInStepsAndAnswersAsEver) {
    using Kind = FolderNameIndex::Kind;
    vantrell::test::TestMachine m;
    FolderNameIndex index;
    int steps = 0;
    index.Reserve(300000, 300000 * 12, [&] { ++steps; });
    EXPECT_GE(steps, 4);
    for (int i = 0; i < 1000; ++i) index.Expect(FolderNameIndex::Name("name" + std::to_string(i) + ".exe"));
    const std::uint32_t listing = index.ListingOf("C:\\Folder");
    index.Add(listing, "NAME7.EXE", Kind::File);
    index.Add(listing, "NAME8.EXE", Kind::Folder);
    index.Add(listing, "OTHER.EXE", Kind::File);
    for (const auto& [name, kind] : std::vector<std::pair<std::string, Kind>>{
             {"name7.exe", Kind::File}, {"NAME8.exe", Kind::Folder}, {"name9.exe", Kind::None}}) {
        EXPECT_EQ(index.KindIn(FolderNameIndex::Name(name), listing), kind) << name;
    }
}

// A pass prepares each name in one room kept from name to name: longer, shorter, special or not,
// each answers as it does prepared on its own.
TEST(FolderNameIndexTest, NamesPreparedInOneRoomAnswerAsEachAlone) {
    ModuleState() = EngineModuleState{};
    vantrell::test::TestMachine m;
    WriteBox(m);
    FolderNameIndex index;
    const std::uint32_t listing = index.ListingOf("C:\\Box");
    const std::vector<std::string> names = {"Long Name File.html", "file.exe", "sub", "LONGNA~1.HTM", "Sub",
                                            "file.exe.", "empty.txt", " file.exe", "inner.dll", "FILE.EXE",
                                            "x", "missing file name.exe"};
    std::string room;
    for (const std::string& name : names) {
        const FolderNameIndex::Name shared(name, room);
        const FolderNameIndex::Name alone(name);
        EXPECT_EQ(shared.sUpper, alone.sUpper) << name;
        EXPECT_EQ(shared.hash, alone.hash) << name;
        EXPECT_EQ(shared.bAsk, alone.bAsk) << name;
        const FolderNameIndex::Kind kind = index.KindIn(shared, listing);
        const std::string path = "C:\\Box\\" + name;
        EXPECT_EQ(index.Exists(listing, "C:\\Box", shared, kind, false), FSO().FileExists(path)) << path;
        EXPECT_EQ(index.Exists(listing, "C:\\Box", shared, kind, true), FSO().FolderExists(path)) << path;
    }
    ModuleState() = EngineModuleState{};
}

// An empty plain file is answered from the listing, with no look-up of its own, whether the
// listing keeps every name or the expected ones alone; what only looks like one there (a pipe, a
// link to an empty file) is still asked of the file system, and every answer is FSO's.
TEST(FolderNameIndexTest, AnEmptyPlainFileIsAnsweredFromTheListing) {
    ModuleState() = EngineModuleState{};
    vantrell::test::TestMachine m;
    const fs::path box = WriteBox(m);
    ASSERT_EQ(::mkfifo((box / "pipe.dll").c_str(), 0600), 0);
    fs::create_symlink(box / "Empty.txt", box / "emptylink.dll");
    const struct {
        const char* name;
        FolderNameIndex::Kind kind;
    } cases[] = {
        {"Empty.txt", FolderNameIndex::Kind::File},
        {"EMPTY.TXT", FolderNameIndex::Kind::File},
        {"file.exe", FolderNameIndex::Kind::File},
        {"pipe.dll", FolderNameIndex::Kind::Ambiguous},
        {"emptylink.dll", FolderNameIndex::Kind::Ambiguous},
    };
    for (const bool expecting : {false, true}) {
        FolderNameIndex index;
        if (expecting) {
            for (const auto& c : cases) index.Expect(FolderNameIndex::Name(c.name));
        }
        const std::uint32_t listing = index.ListingOf("C:\\Box");
        ASSERT_TRUE(index.Usable(listing));
        for (const auto& c : cases) {
            const std::string path = std::string("C:\\Box\\") + c.name;
            EXPECT_EQ(index.KindIn(FolderNameIndex::Name(c.name), listing), c.kind) << path << " " << expecting;
            EXPECT_EQ(index.FileExists("C:\\Box", c.name), FSO().FileExists(path)) << path;
            EXPECT_EQ(index.FolderExists("C:\\Box", c.name), FSO().FolderExists(path)) << path;
        }
    }
    // The direct-path pass's look-up of full paths answers the same.
    FolderNameIndex paths;
    for (const auto& c : cases) {
        const std::string path = std::string("C:\\Box\\") + c.name;
        EXPECT_EQ(paths.PathExists(path, false), FSO().FileExists(path)) << path;
        EXPECT_EQ(paths.PathExists(path, true), FSO().FolderExists(path)) << path;
        EXPECT_EQ(paths.KindIn(FolderNameIndex::Name(c.name), paths.ListingOf("C:\\Box")), c.kind) << path;
    }
    ModuleState() = EngineModuleState{};
}

}  // namespace

// A name is upper-cased and hashed eight bytes at a time: every byte value in every position of
// names of every length up to three words gives the upper case of a byte at a time, the same hash
// for the name, its upper case and any case of it, in a room of the caller's or its own.
TEST(FolderNameIndexTest, ANameTheUpperCaseOfItAndAnyCaseOfItHashAlike) {
    const auto upperOf = [](std::string text) {
        for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        return text;
    };
    std::string room = "a longer text left in the room by the name before";
    FolderNameIndex::Staged staged;
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string name(length, 'q');
                for (std::size_t k = 0; k < length; k += 3) name[k] = 'Z';
                name[at] = static_cast<char>(byte);
                const std::string upper = upperOf(name);
                const FolderNameIndex::Name prepared(name, room);
                ASSERT_EQ(prepared.sUpper, upper) << length << " " << at << " " << byte;
                staged.Add(name);
                ASSERT_EQ(prepared.hash, staged.Hashes().back()) << length << " " << at << " " << byte;
                ASSERT_EQ(prepared.hash, FolderNameIndex::Hash(upper)) << length << " " << at << " " << byte;
                ASSERT_EQ(prepared.hash, FolderNameIndex::Name(upper).hash) << length << " " << at << " " << byte;
            }
        }
    }
    // Names that differ, by a byte or by their length, rarely share a hash.
    std::vector<std::uint32_t> hashes;
    for (int i = 0; i < 4096; ++i) hashes.push_back(FolderNameIndex::Hash("NAME" + std::to_string(i) + ".EXE"));
    for (const std::string& name : {std::string("A"), std::string("A\0", 2), std::string("A\0\0", 3)})
        hashes.push_back(FolderNameIndex::Hash(name));
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
}
