// The real program under Qt's offscreen platform, installed into a test machine and driven from
// outside by uictl, from start to its orderly exit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "os/machine/Machine.h"
#include "tests/program/RunningProgram.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Program, DrivenByUictlFromStartToQuit) {
    TestMachine machine;
    RunningProgram program(machine);
    ASSERT_TRUE(program.Ready());

    // The automation answers during the start-up; the window shows once the start-up is done.
    ProgramRun windows = program.Ctl("windows");
    for (auto end = std::chrono::steady_clock::now() + kPatience;
         windows.out.find("\tVantrellMainForm\tVantrell\tvisible\n") == std::string::npos &&
         std::chrono::steady_clock::now() < end;
         windows = program.Ctl("windows"))
        std::this_thread::sleep_for(100ms);
    EXPECT_NE(windows.out.find("\tVantrellMainForm\tVantrell\tvisible\n"), std::string::npos) << windows.out;

    // The main movie loaded, and the scan movie after it: their clips and variables are there.
    EXPECT_EQ(program.Ctl("wait scan _root.AbortScan Abort").code, 0);
    EXPECT_EQ(program.Ctl("frame main _root.largForm").out, "0\n");
    EXPECT_EQ(program.Ctl("frame scan _root.contents_mc.start_form_mc.scan_now_mc.ScanningMovie").out, "0\n");
    EXPECT_EQ(program.Ctl("var scan _root.AbortScan").out, "Abort\n");
    const ProgramRun noClip = program.Ctl("frame main _root.noSuchClip");
    EXPECT_EQ(noClip.code, 1);

    // A command with an argument of any content is queued and the program goes on.
    EXPECT_EQ(program.Ctl("fscommand main IDC_FS_AboutUS").code, 0);
    EXPECT_EQ(program.Ctl("fscommand main 'IDC_FS_Weird\t\\' \"$(head -c 70000 /dev/zero | tr '\\0' x)\"").code, 0);
    EXPECT_EQ(program.Ctl("fscommand nosuchmovie IDC_FS_Start").code, 2);

    // A wait that cannot be met times out with the value it saw.
    const ProgramRun wait = program.Ctl("wait scan _root.AbortScan Proceed --timeout 0.3");
    EXPECT_EQ(wait.code, 1);
    EXPECT_EQ(wait.out, "Abort\n");
    EXPECT_EQ(program.Ctl("wait scan _root.AbortScan Abort").code, 0);

    EXPECT_EQ(program.Ctl("popups").out, "");
    EXPECT_EQ(program.Ctl("click 99 OK").code, 1);
    EXPECT_EQ(program.Ctl("grid").code, 0);
    EXPECT_EQ(program.Ctl("nonsense").code, 2);

    const fs::path picture = SnapFolder() / "program-home.png";
    fs::remove(picture);
    EXPECT_EQ(program.Ctl("snap " + picture.string()).code, 0);
    EXPECT_GT(fs::file_size(picture), 1000u);

    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
    EXPECT_EQ(program.Ctl("windows").code, 2);
}

TEST(Program, HostilePeerGetsErrorAndProgramGoesOn) {
    TestMachine machine;
    RunningProgram program(machine);
    ASSERT_TRUE(program.Ready());
    const std::string socketPath = (machine.Folder() / "run" / "automation.sock").string();
    // Garbage, an absurd length, a request cut short, and a peer that says nothing and goes.
    for (const std::string request : {"garbage\n", "1\n99999999999\nx", "3\n", "", "2\n5\nab"}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (!request.empty()) {
            ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        }
        shutdown(fd, SHUT_WR);
        char reply[64] = {};
        const ssize_t n = read(fd, reply, sizeof reply - 1);
        close(fd);
        EXPECT_TRUE(n > 0 && reply[0] == '2') << "request " << request << " got " << reply;
    }
    EXPECT_EQ(program.Ctl("frame main _root.largForm").out, "0\n");
    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
}

}  // namespace
}  // namespace vantrell::test
