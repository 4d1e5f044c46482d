// The movie protocol, the same on the Qt Quick player and on the recording one: variables before
// and after a movie loads, frames, playing to a stop frame, and the movie's commands.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "components/player/QuickPlayer.h"
#include "components/player/RecordingPlayer.h"
#include "components/qtui/HostedWindow.h"
#include "components/qtui/UiLoop.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::player {
namespace {

// The test movie has two declared variables, one of them shown as text. It has an outer clip of 10
// frames with stops at 3 and 7, which holds an inner clip of 4 frames. A MouseArea named "sender"
// has a send function that calls movie.fscommand, and MovieSends invokes it. The file is stored
// under a .qml name, while the tests load the .swf path beside it.
constexpr const char* kMovie = R"(import QtQuick
import Vantrell.Movie
Movie {
    width: 200; height: 100
    variables: ({ "Declared": "first", "Other": "" })
    Text { text: movie.vars.Declared }
    Clip {
        name: "outer"
        frames: 10; stops: [3, 7]
        Clip { name: "inner"; frames: 4 }
    }
    MouseArea {
        objectName: "sender"
        anchors.fill: parent
        function send(command, argument) { movie.fscommand(command, argument) }
    }
}
)";

// Keeps each command and argument in the order the handler received them.
struct Commands {
    std::vector<std::pair<std::string, std::string>> seen;
};

// Runs each protocol test twice: with true against a QuickPlayer built on a hosted form window,
// and with false against a RecordingPlayer whose declared clips copy kMovie's. The same
// expectations must hold for both.
class PlayerProtocolTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        test::QtTestApp();
        ui::AttachMessageQueue();
        machine.WriteFile("C:\\Movies\\Test.qml", kMovie);
        if (GetParam()) {
            form = std::make_unique<QWidget>();
            hosted = std::make_unique<ui::HostedWindow>(form.get(), "VantrellTestForm", 0, "Form");
            // quick is a second, non-owning pointer to the object that player owns. It stays null
            // in recording mode, and it is how MovieSends and the tests tell the two players
            // apart.
            quick = new QuickPlayer(form.get(), hosted->Hwnd());
            player.reset(quick);
        } else {
            auto recording = std::make_unique<RecordingPlayer>();
            // These are the same frame counts and stops as kMovie's clips, so the frame steps
            // below give the same answers on both players.
            recording->DeclareClip("_root.outer", 10, {3, 7});
            recording->DeclareClip("_root.outer.inner", 4);
            player = std::move(recording);
        }
        player->SetFSCommandHandler([this](const std::string& c, const std::string& a) { commands.seen.emplace_back(c, a); });
    }
    // Releases in reverse of creation: first the player, which was built on the form and the
    // hosted window's handle, then the hosted window, then the form.
    void TearDown() override {
        player.reset();
        hosted.reset();
        form.reset();
    }
    // The movie sends a command (a script of the movie on Qt, an injected one on the recorder).
    void MovieSends(const std::string& command, const std::string& argument) {
        if (quick == nullptr) {
            static_cast<RecordingPlayer*>(player.get())->Inject(command, argument);
            return;
        }
        // Needs a loaded movie, because the sender is looked up by its objectName in the current
        // root object.
        QObject* sender = quick->Widget()->rootObject()->findChild<QObject*>("sender");
        ASSERT_NE(sender, nullptr);
        // The arguments go as QVariant because the QML function's parameters are untyped.
        QMetaObject::invokeMethod(sender, "send", Q_ARG(QVariant, QString::fromStdString(command)),
                                  Q_ARG(QVariant, QString::fromStdString(argument)));
        // Pumps the message queue attached in SetUp, so that whatever the call queued is handled
        // before the caller inspects commands.seen.
        ui::PumpMessages();
    }

    test::TestMachine machine;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<ui::HostedWindow> hosted;
    QuickPlayer* quick = nullptr;
    std::unique_ptr<MoviePlayer> player;
    Commands commands;
};

// Values set before LoadMovie survive the load and win over the movie's declared default. Names
// the movie never declared read back too, the _root prefix is optional when reading, and a name
// never set reads empty.
TEST_P(PlayerProtocolTest, VariablesSetBeforeAndAfterLoadReadBack) {
    player->SetVariable("_root.Declared", "before load");
    player->SetVariable("_root.Undeclared", "made by the program");
    ASSERT_TRUE(player->LoadMovie(0, "C:\\Movies\\Test.swf"));
    EXPECT_EQ(player->GetVariable("_root.Declared"), "before load");
    EXPECT_EQ(player->GetVariable("_root.Undeclared"), "made by the program");
    EXPECT_EQ(player->GetVariable("Undeclared"), "made by the program");
    player->SetVariable("_root.Declared", "after load");
    EXPECT_EQ(player->GetVariable("_root.Declared"), "after load");
    EXPECT_EQ(player->GetVariable("_root.NeverSet"), "");
    if (quick != nullptr) {
        // The movie's own defaults, and what it sees once the player has flushed.
        EXPECT_EQ(player->GetVariable("_root.Other"), "");
        // After Flush the runtime holds the player's values. Declared names appear in vars(), and
        // undeclared ones are reached through Runtime()->value with their full path.
        quick->Flush();
        EXPECT_EQ(quick->Runtime()->vars()->value("Declared").toString(), "after load");
        EXPECT_EQ(quick->Runtime()->value("_root.Undeclared"), "made by the program");
    }
}

TEST_P(PlayerProtocolTest, FramesAndPlayToStopFrame) {
    ASSERT_TRUE(player->LoadMovie(0, "C:\\Movies\\Test.swf"));
    struct Step {
        const char* action;  // "goto" or "play"
        const char* clip;
        int frame;           // for goto
        int expected;
    };
    // Frames count from 0, so the 10-frame outer clip ends at 9. Traced: goto 2 gives 2; play
    // stops at the next stop, 3, then at 7; from 7 it runs to the last frame, 9; playing again
    // from 9 comes round to the first stop, 3. The inner clip's last frame is 3, and "outer.inner"
    // without _root names the same clip.
    const Step steps[] = {
        {"goto", "_root.outer", 2, 2}, {"play", "_root.outer", 0, 3},  {"play", "_root.outer", 0, 7},
        {"play", "_root.outer", 0, 9}, {"play", "_root.outer", 0, 3},  {"goto", "_root.outer.inner", 3, 3},
        {"goto", "outer.inner", 1, 1},
    };
    for (const Step& step : steps) {
        if (std::string(step.action) == "goto") {
            player->TGotoFrame(step.clip, step.frame);
        } else {
            player->TPlay(step.clip);
        }
        if (quick != nullptr) {
            // Playing moves frame by frame; wait for the clip to settle.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (player->TCurrentFrame(step.clip) != step.expected && std::chrono::steady_clock::now() < deadline)
                ui::WaitMs(10);
        }
        EXPECT_EQ(player->TCurrentFrame(step.clip), step.expected) << step.action << " " << step.clip;
    }
    // An unknown clip reports -1, yet a goto on it is remembered and reads back.
    EXPECT_EQ(player->TCurrentFrame("_root.missing"), -1);
    player->TGotoFrame("_root.missing", 5);
    EXPECT_EQ(player->TCurrentFrame("_root.missing"), 5);
}

TEST_P(PlayerProtocolTest, CommandsWithAndWithoutArgumentReachHandler) {
    ASSERT_TRUE(player->LoadMovie(0, "C:\\Movies\\Test.swf"));
    // The third command checks that odd input passes unchanged: a name with a tab and a control
    // character, and a 100000-character argument. The first command checks that an empty argument
    // arrives as an empty string.
    const std::string huge(100000, 'x');
    MovieSends("IDC_FS_Start", "");
    MovieSends("IDC_FS_AllowedItemClick", "3");
    MovieSends("IDC_FS_Odd\t\x01", huge);
    ASSERT_EQ(commands.seen.size(), 3u);
    EXPECT_EQ(commands.seen[0], (std::pair<std::string, std::string>{"IDC_FS_Start", ""}));
    EXPECT_EQ(commands.seen[1], (std::pair<std::string, std::string>{"IDC_FS_AllowedItemClick", "3"}));
    EXPECT_EQ(commands.seen[2].first, "IDC_FS_Odd\t\x01");
    EXPECT_EQ(commands.seen[2].second, huge);
}

INSTANTIATE_TEST_SUITE_P(Players, PlayerProtocolTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Quick" : "Recording"; });

// Each call is logged as its name plus two strings. LoadMovie puts the path first and the layer,
// 0, second as text; TPlay leaves the second string empty.
TEST(RecordingPlayer, RecordsEveryCallInOrder) {
    RecordingPlayer player;
    player.LoadMovie(0, "C:\\P\\Main.swf");
    player.SetVariable("_root.NumOfScans_N", "4");
    player.TGotoFrame("_root.largForm", 75);
    player.TPlay("_root.smallForm");
    using Call = RecordingPlayer::Call;
    EXPECT_EQ(player.Calls(), (std::vector<Call>{{"LoadMovie", "C:\\P\\Main.swf", "0"},
                                                 {"SetVariable", "_root.NumOfScans_N", "4"},
                                                 {"TGotoFrame", "_root.largForm", "75"},
                                                 {"TPlay", "_root.smallForm", ""}}));
}

TEST(MoviePaths, QmlBesideMovieAndKeys) {
    // The .swf extension is replaced by .qml, and a name with no extension gets .qml appended; the
    // dot in the folder "P.x" is not taken for an extension. VariableKey strips a single leading
    // "_root.". ClipPath prefixes a bare name with "_root." and leaves "_root" as it is.
    EXPECT_EQ(QmlPathOf("C:\\Program Files\\Vantrell\\Main.swf"), "C:\\Program Files\\Vantrell\\Main.qml");
    EXPECT_EQ(QmlPathOf("C:\\P.x\\scan"), "C:\\P.x\\scan.qml");
    EXPECT_EQ(VariableKey("_root.NumOfScans_N"), "NumOfScans_N");
    EXPECT_EQ(VariableKey("_root._root.resultmsg"), "_root.resultmsg");
    EXPECT_EQ(ClipPath("largForm"), "_root.largForm");
    EXPECT_EQ(ClipPath("_root"), "_root");
}

// Unlike the protocol fixture, this one writes and loads no movie; each test writes and loads its
// own.
class QuickPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The software renderer, so that a movie can be pictured offscreen.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        test::QtTestApp();
        ui::AttachMessageQueue();
        form = std::make_unique<QWidget>();
        hosted = std::make_unique<ui::HostedWindow>(form.get(), "VantrellTestForm", 0, "Form");
        player = std::make_unique<QuickPlayer>(form.get(), hosted->Hwnd());
    }
    void TearDown() override {
        player.reset();
        hosted.reset();
        form.reset();
    }
    test::TestMachine machine;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<ui::HostedWindow> hosted;
    std::unique_ptr<QuickPlayer> player;
};

// A missing file and a file with QML syntax errors both fail, and Error names the .qml path rather
// than the .swf given. A good load afterwards succeeds and clears Error.
TEST_F(QuickPlayerTest, MissingOrBrokenMovieShowsErrorNamingFile) {
    EXPECT_FALSE(player->LoadMovie(0, "C:\\Nowhere\\Main.swf"));
    EXPECT_TRUE(player->Error().contains("C:\\Nowhere\\Main.qml")) << player->Error().toStdString();
    machine.WriteFile("C:\\Movies\\Broken.qml", "import QtQuick\nItem { this is not qml");
    EXPECT_FALSE(player->LoadMovie(0, "C:\\Movies\\Broken.swf"));
    EXPECT_TRUE(player->Error().contains("Broken.qml"));
    // Still usable afterwards.
    machine.WriteFile("C:\\Movies\\Good.qml", kMovie);
    EXPECT_TRUE(player->LoadMovie(0, "C:\\Movies\\Good.swf"));
    EXPECT_TRUE(player->Error().isEmpty());
}

TEST_F(QuickPlayerTest, PlayerWindowIsChildOfFormWithPlayerClass) {
    // The player's native window hangs under the hosted form's handle, and its class name is
    // matched as a substring.
    EXPECT_EQ(win::GetParent(player->Hwnd()), hosted->Hwnd());
    EXPECT_NE(win::WindowClassName(player->Hwnd()).find("MacromediaFlashPlayer"), std::string::npos);
}

// A part made when a variable switches it on reads the names set in the same burst, even names
// the movie never declared (the program sets a panel's switch before its texts).
TEST_F(QuickPlayerTest, APartSwitchedOnReadsTheNamesSetWithItsSwitch) {
    // The Loader builds its 24 Text items only once shown becomes "1", and each item reads one of
    // name0 to name23, names the movie never declares. The test sets the switch first, then the
    // names, with one Flush for the whole burst.
    machine.WriteFile("C:\\Movies\\Panel.qml", R"(import QtQuick
import Vantrell.Movie
Movie {
    width: 200; height: 100
    variables: ({ "shown": "0" })
    Loader {
        objectName: "panel"
        active: movie.vars.shown === "1"
        sourceComponent: Column {
            Repeater {
                model: 24
                Text { text: movie.vars["name" + index] !== undefined ? movie.vars["name" + index] : "" }
            }
        }
    }
}
)");
    ASSERT_TRUE(player->LoadMovie(0, "C:\\Movies\\Panel.swf")) << player->Error().toStdString();
    player->SetVariable("_root.shown", "1");
    for (int i = 0; i < 24; ++i) player->SetVariable("_root.name" + std::to_string(i), "text " + std::to_string(i));
    player->Flush();
    auto* panel = player->Widget()->rootObject()->findChild<QQuickItem*>("panel");
    ASSERT_NE(panel, nullptr);
    QStringList shown;
    // Walks the whole subtree, since the Texts sit inside a Column and a Repeater, and gathers the
    // text of every QQuickText.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->inherits("QQuickText")) shown << item->property("text").toString();
        for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(panel);
    ASSERT_EQ(shown.size(), 24);
    for (int i = 0; i < 24; ++i) EXPECT_TRUE(shown.contains(QStringLiteral("text %1").arg(i))) << i;
}

// A page that sets its whole list again on each change notifies the movie of what changed only;
// a trigger the movie reset itself fires again when the program sets it again.
TEST_F(QuickPlayerTest, ASetNotifiesTheMovieOnlyOfWhatChanged) {
    // The movie counts each time Refresh turns "1" and each change of Entry. Its reset() puts
    // Refresh back to "0" from inside the movie.
    machine.WriteFile("C:\\Movies\\Trigger.qml", R"(import QtQuick
import Vantrell.Movie
Movie {
    width: 200; height: 100
    variables: ({ "Refresh": "0", "Entry": "" })
    property int refreshes: 0
    property int entryChanges: 0
    property string refresh: movie.vars.Refresh
    property string entry: movie.vars.Entry
    onRefreshChanged: if (refresh === "1") refreshes++
    onEntryChanged: entryChanges++
    function reset() { movie.vars.Refresh = "0" }
}
)");
    ASSERT_TRUE(player->LoadMovie(0, "C:\\Movies\\Trigger.swf")) << player->Error().toStdString();
    QObject* root = player->Widget()->rootObject();
    // Traced over three rounds: Entry gets "same" each time, which is a change only in round one,
    // so entryChanges ends at 1. Refresh goes to "1", the movie resets it to "0", and the next set
    // is a change again, so refreshes reaches 3. GetVariable then reads the movie's own "0".
    for (int round = 0; round < 3; ++round) {
        player->SetVariable("_root.Entry", "same");
        player->SetVariable("_root.Refresh", "1");
        player->Flush();
        QMetaObject::invokeMethod(root, "reset");
    }
    EXPECT_EQ(root->property("refreshes").toInt(), 3);
    EXPECT_EQ(root->property("entryChanges").toInt(), 1);
    EXPECT_EQ(player->GetVariable("_root.Refresh"), "0");
}

// The shipped movies load and have the clips and variables the program drives.
TEST_F(QuickPlayerTest, ShippedMoviesHaveTheirClips) {
    // Copies every shipped file, byte for byte, from the source tree into the test machine under
    // the install folder. The slashes of each relative path are turned into backslashes.
    const std::filesystem::path movies = std::filesystem::path(VANTRELL_SOURCE_DIR) / "resources" / "movies";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(movies)) {
        if (!entry.is_regular_file()) continue;
        const auto relative = std::filesystem::relative(entry.path(), movies).string();
        std::string windows = "C:\\Program Files\\Vantrell\\" + relative;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        std::ifstream in(entry.path(), std::ios::binary);
        machine.WriteFile(windows, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    struct Movie {
        const char* name;
        std::vector<const char*> clips;
        std::vector<const char*> variables;
    };
    // Lists, for each shipped movie, the clips the program drives and the variables it declares. A
    // clip counts as present when TCurrentFrame reports 0 or more, since unknown clips report -1.
    const Movie table[] = {
        {"Main", {"_root", "_root.largForm", "_root.smallForm", "_root.smallForm.MainScanButton", "_root.afterscan_mc"},
         {"DefFile_N", "NumOfScans_N", "LastScan_D", "Version", "startBtns", "RefreshAlerts", "TFrameNoo"}},
        {"scan",
         {"_root.contents_mc.start_form_mc.scan_now_mc.ScanningMovie",
          "_root.contents_mc.start_form_mc.scan_now_mc.spyIconMemory",
          "_root.contents_mc.start_form_mc.scan_now_mc.spyIconRegistry",
          "_root.contents_mc.start_form_mc.scan_now_mc.spyIconFilesFolders"},
         {"SFF", "SRI", "SMP", "IFF", "IRI", "IMP", "AbortScan", "DisableAbort"}},
        {"Message", {"_root.msg", "_root.sign", "_root.NumberOfButtons"}, {"title", "message", "Left", "Middle", "Right", "Default"}},
        {"Alert", {"_root.msg", "_root.sign", "_root.NumberOfButtons"}, {"title", "message", "Left", "Middle", "Right"}},
    };
    for (const Movie& movie : table) {
        ASSERT_TRUE(player->LoadMovie(0, std::string("C:\\Program Files\\Vantrell\\") + movie.name + ".swf"))
            << movie.name << ": " << player->Error().toStdString();
        for (const char* clip : movie.clips) EXPECT_GE(player->TCurrentFrame(clip), 0) << movie.name << " " << clip;
        for (const char* variable : movie.variables)
            EXPECT_TRUE(player->Runtime()->vars()->contains(variable)) << movie.name << " " << variable;
    }
    player->TGotoFrame("_root.largForm", 75);
    EXPECT_EQ(player->TCurrentFrame("_root.largForm"), 75);

    // The scan movie in the middle of a scan, pictured under the build folder.
    ASSERT_TRUE(player->LoadMovie(0, "C:\\Program Files\\Vantrell\\scan.swf"));
    const std::string scanNow = "_root.contents_mc.start_form_mc.scan_now_mc.";
    // Puts the scan movie partway through a scan, with counts and a registry path set, for the
    // picture below.
    player->TGotoFrame(scanNow + "ScanningMovie", 2);
    player->TGotoFrame(scanNow + "spyIconMemory", 1);
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"SMP", "41"}, {"IMP", "1"}, {"SRI", "12873"}, {"IRI", "0"}, {"SFF", "0"}, {"IFF", "0"},
             {"filesPath", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
             {"DisableAbort", "0"}})
        player->SetVariable("_root." + name, value);
    // Flushes, then sizes the widget and the form to 490 by 384, shows them and waits 100 ms so
    // the frame is drawn before the grab. The picture is written under $VANTRELL_BUILD/snaps, or
    // ./snaps when that is unset.
    player->Flush();
    player->Widget()->resize(490, 384);
    form->resize(490, 384);
    form->show();
    ui::WaitMs(100);
    const char* build = std::getenv("VANTRELL_BUILD");
    const std::filesystem::path snaps = std::filesystem::path(build != nullptr ? build : ".") / "snaps";
    std::filesystem::create_directories(snaps);
    EXPECT_TRUE(player->Widget()->grab().save(QString::fromStdString((snaps / "movie-scan.png").string()), "PNG"));
}

}  // namespace
}  // namespace vantrell::player
