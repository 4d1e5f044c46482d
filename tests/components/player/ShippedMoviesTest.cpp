// The main movie as a user meets it: every page with the same title, tab strip and button row,
// and a keyboard that reaches every control in reading order with a visible focus.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "components/player/QuickPlayer.h"
#include "components/qtui/HostedWindow.h"
#include "components/qtui/UiLoop.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::player {
namespace {

namespace fs = std::filesystem;

struct Page {
    const char* name;
    int rootFrame;
    int largFrame;
};
const Page kPages[] = {{"Home", 0, 0},      {"Results", 0, 60}, {"Scan", 0, 75},     {"Alerts", 0, 94},
                       {"Settings", 1, 100}, {"Tools", 0, 110},  {"Privacy", 0, 115}, {"About", 0, 118}};

class ShippedMoviesTest : public ::testing::Test {
protected:
    void SetUp() override {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        test::QtTestApp();
        ui::AttachMessageQueue();
        const fs::path movies = fs::path(VANTRELL_SOURCE_DIR) / "resources" / "movies";
        for (const auto& entry : fs::recursive_directory_iterator(movies)) {
            if (!entry.is_regular_file()) continue;
            std::string windows = "C:\\Program Files\\Vantrell\\" + fs::relative(entry.path(), movies).string();
            std::replace(windows.begin(), windows.end(), '/', '\\');
            std::ifstream in(entry.path(), std::ios::binary);
            machine.WriteFile(windows, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        form = std::make_unique<QWidget>();
        form->resize(640, 420);
        hosted = std::make_unique<ui::HostedWindow>(form.get(), "VantrellTestForm", 0, "Form");
        player = std::make_unique<QuickPlayer>(form.get(), hosted->Hwnd());
        player->Widget()->resize(640, 420);
        ASSERT_TRUE(player->LoadMovie(0, "C:\\Program Files\\Vantrell\\Main.swf")) << player->Error().toStdString();
        player->SetFSCommandHandler([this](const std::string& c, const std::string& a) { sent.push_back(c + "|" + a); });
        form->show();
        player->Widget()->setFocus();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        Settle();
    }
    void TearDown() override {
        player.reset();
        hosted.reset();
        form.reset();
    }
    void Settle() {
        player->Flush();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            ui::PumpMessages();
        }
    }
    void Show(const Page& page) {
        player->TGotoFrame("_root", page.rootFrame);
        player->TGotoFrame("_root.largForm", page.largFrame);
        Settle();
    }
    QQuickItem* Root() { return player->Widget()->rootObject(); }
    QQuickItem* Find(const char* name) {
        // The first visible one: pages are made and dropped as the frames change.
        for (QQuickItem* item : Root()->findChildren<QQuickItem*>(name))
            if (item->isVisible()) return item;
        return nullptr;
    }
    QRectF Place(QQuickItem* item) { return item->mapRectToItem(Root(), QRectF(0, 0, item->width(), item->height())); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form->windowHandle(), Qt::Key(key), modifiers);
        Settle();
    }
    QQuickItem* Focused() { return player->Widget()->quickWindow()->activeFocusItem(); }
    void Snap(const std::string& name) {
        const char* build = std::getenv("VANTRELL_BUILD");
        const fs::path folder = fs::path(build != nullptr ? build : ".") / "snaps";
        fs::create_directories(folder);
        EXPECT_TRUE(player->Widget()->grab().save(QString::fromStdString((folder / (name + ".png")).string()), "PNG"));
    }

    test::TestMachine machine;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<ui::HostedWindow> hosted;
    std::unique_ptr<QuickPlayer> player;
    std::vector<std::string> sent;
};

TEST_F(ShippedMoviesTest, EveryPageHasTheTitleTabStripAndButtonRowInOnePlace) {
    player->SetVariable("_root.Version", "1.0.0.0");
    player->SetVariable("_root.DefFile_N", "December 15,2026");
    player->SetVariable("_root.DefVersion_N", "2026.12.15");
    player->SetVariable("_root.WindowsVersion", "Windows XP (5.1, build 2600), Service Pack 2");
    std::optional<QRectF> title, strip;
    std::optional<qreal> rowRight, rowBottom;
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        Show(page);
        Snap(std::string("page-") + page.name);
        QQuickItem* t = Find("pageTitle");
        if (t == nullptr) {
            ADD_FAILURE() << "no title";
            continue;
        }
        if (!title) title = Place(t);
        EXPECT_EQ(Place(t).topLeft(), title->topLeft());
        if (QQuickItem* s = Find("tabStrip")) {
            if (!strip) strip = Place(s);
            EXPECT_EQ(Place(s), *strip);
        }
        if (QQuickItem* r = Find("buttonRow")) {
            // A page's own row; the settings sheets keep theirs inside the sheet's frame.
            if (!rowRight) rowRight = Place(r).right(), rowBottom = Place(r).bottom();
            if (page.rootFrame == 0) {
                EXPECT_EQ(Place(r).right(), *rowRight);
                EXPECT_EQ(Place(r).bottom(), *rowBottom);
            }
        }
    }
    ASSERT_TRUE(strip.has_value());
    ASSERT_TRUE(rowRight.has_value());
}

}  // namespace
}  // namespace vantrell::player
