/*
 * Tests the two MD5 helpers. MDFile hashes a file named by a Windows-style path on the
 * TestMachine's drive, and Md5OfHostFile hashes a host path directly. Both return the lowercase
 * hex digest of the file's bytes. Both give an empty string when the file can't be read, is
 * missing, is a directory, lies on another drive, or is reached through a symbolic link.
 */
#include "components/Md5.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;

TEST(Md5, KnownVectorsThroughWindowsPaths) {
    TestMachine m;
    struct Case {
        std::string content;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Crosses many read chunks.
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case gets its own file, Vector0.BIN to Vector5.BIN, in a folder whose name holds a
        // space, so the mapping of such paths to the host is exercised as well as the hashing.
        const std::string path = "C:\\Test Files\\Vector" + std::to_string(i++) + ".BIN";
        m.WriteFile(path, c.content);
        EXPECT_EQ(vantrell::MDFile(path), c.digest) << path;
        EXPECT_EQ(vantrell::Md5OfHostFile(m.Host(path)), c.digest) << path;
    }
    // Vector2 holds "abc", so reading it back through an all-lowercase path checks that drive and
    // path letters are matched without regard to case.
    EXPECT_EQ(vantrell::MDFile("c:\\test files\\vector2.bin"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, UnreadableFileGivesEmptyText) {
    TestMachine m;
    m.WriteFile("C:\\Locked\\secret.txt", "abc");
    const auto locked = m.Host("C:\\Locked\\secret.txt");
    // Mode 0 clears every permission bit, but root can still read such a file, so the empty result
    // is only expected when the test does not run as root.
    chmod(locked.c_str(), 0);
    if (geteuid() != 0) {
        EXPECT_EQ(vantrell::MDFile("C:\\Locked\\secret.txt"), "");
    }
    EXPECT_EQ(vantrell::MDFile("C:\\Locked\\missing.txt"), "");
    EXPECT_EQ(vantrell::MDFile("C:\\Locked"), "");
    EXPECT_EQ(vantrell::MDFile("D:\\other drive.txt"), "");
    EXPECT_EQ(vantrell::MDFile("not a path"), "");
    EXPECT_EQ(vantrell::Md5OfHostFile(m.Folder() / "no such file"), "");
    // Hashing a missing file must not create it as a side effect.
    EXPECT_FALSE(std::filesystem::exists(m.Host("C:\\Locked\\missing.txt")));
}

// A link is never followed: not to a file outside the machine, not to one inside it.
TEST(Md5, LinksAreNotFollowed) {
    TestMachine m;
    std::ofstream(m.Folder() / "outside.txt") << "abc";
    m.WriteFile("C:\\Inside\\real.txt", "abc");
    // Three links are made: one to a file outside the machine folder, one to a real file inside
    // it, and a directory link through which real.txt is reachable. Each must read as empty while
    // the real file itself still hashes.
    std::filesystem::create_symlink(m.Folder() / "outside.txt", m.Host("C:\\Inside\\out.txt"));
    std::filesystem::create_symlink(m.Host("C:\\Inside\\real.txt"), m.Host("C:\\Inside\\in.txt"));
    std::filesystem::create_directory_symlink(m.Host("C:\\Inside"), m.Host("C:\\Linked"));
    EXPECT_EQ(vantrell::MDFile("C:\\Inside\\real.txt"), "900150983cd24fb0d6963f7d28e17f72");
    for (const char* link : {"C:\\Inside\\out.txt", "C:\\Inside\\in.txt", "C:\\Linked\\real.txt"})
        EXPECT_EQ(vantrell::MDFile(link), "") << link;
    // A host path names the file itself: a link there is not followed either.
    EXPECT_EQ(vantrell::Md5OfHostFile(m.Host("C:\\Inside\\out.txt")), "");
}

}  // namespace
