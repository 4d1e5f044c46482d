#pragma once
// A person at the running program on a screen of its own (a real X server): clicks on what shows
// (uictl press), key presses (uictl key), the tray icon and its menu, and a look at the page, the
// popups, the grid and the screen itself. Every step waits for the state it needs with a generous
// deadline; none sleeps for a fixed time.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/program/RunningProgram.h"
#include "tests/support/TestMachine.h"
#include "tests/support/VirtualDisplay.h"

namespace vantrell::test {

namespace e2e {

using namespace std::chrono_literals;

inline constexpr const char* kDesktopThreat = "C:\\Documents and Settings\\User\\Desktop\\vantrell-test-threat.txt";
inline constexpr const char* kThreatText = "VANTRELL-HARMLESS-SPYWARE-TEST-FILE!";

inline std::string Quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string Chomp(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// What is missing from a picture of a box for it to be drawn (empty when nothing): a title bar in
// the frame's navy, a body mostly of the light card with dark text on it, and the accent of the
// default button in the button row. A box never drawn is one colour (black on an X server).
inline std::string DrawnBox(const QImage& picture) {
    if (picture.isNull() || picture.width() < 100 || picture.height() < 100) return "no picture of the box";
    const QImage box = picture.convertToFormat(QImage::Format_RGB32);
    const auto near = [](QRgb pixel, int r, int g, int b) {
        return std::abs(qRed(pixel) - r) <= 24 && std::abs(qGreen(pixel) - g) <= 24 && std::abs(qBlue(pixel) - b) <= 24;
    };
    // The share of a band of rows whose pixels pass `test`.
    const auto share = [&](int top, int bottom, const auto& test) {
        int hits = 0, all = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 8; x < box.width() - 8; ++x, ++all)
                if (test(box.pixel(x, y))) ++hits;
        return all == 0 ? 0.0 : static_cast<double>(hits) / all;
    };
    const int h = box.height();
    std::string missing;
    if (share(4, 24, [&](QRgb p) { return near(p, 0x0f, 0x22, 0x36); }) < 0.5) missing += " the navy title bar;";
    if (share(32, h - 48, [&](QRgb p) { return near(p, 0xff, 0xff, 0xff); }) < 0.4) missing += " the light card;";
    // A short text ("Saved.") darkens a few dozen pixels of the card.
    if (share(32, h - 48, [](QRgb p) { return qGray(p) < 110; }) * (h - 80) * (box.width() - 16) < 20)
        missing += " its text;";
    if (share(h - 44, h - 8, [&](QRgb p) { return near(p, 0x13, 0xa8, 0x9e); }) < 0.03) missing += " the filled default button;";
    return missing.empty() ? missing : "the box shows no" + missing;
}

// The screen as the server holds it in its memory (Xvfb -fbdir, an XWD file); a null picture
// when it cannot be read.
inline QImage ScreenMemory(const VirtualDisplay& screen) {
    std::ifstream in(screen.ScreenFile(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 100) return {};
    const auto field = [&](size_t i) {
        const auto* p = reinterpret_cast<const unsigned char*>(file.data()) + 4 * i;
        return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
    };
    // The header's words: its size, the picture's width and height, byte order, bits a pixel,
    // bytes a line and the colours listed before the pixels (12 bytes each).
    const uint32_t header = field(0), width = field(4), height = field(5), lsbFirst = field(7) == 0, bits = field(11),
                   line = field(12), colours = field(19);
    const size_t start = header + static_cast<size_t>(colours) * 12;
    if (bits != 32 || !lsbFirst || width == 0 || height == 0 || line < width * 4 ||
        file.size() < start + static_cast<size_t>(line) * height)
        return {};
    QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(static_cast<int>(y)), file.data() + start + static_cast<size_t>(y) * line, width * 4);
    return picture;
}

// xdotool on the journey's screen: its exit code and output.
inline ProgramRun XDoRun(const VirtualDisplay& screen, const std::string& args) {
    return RunShellCommand("DISPLAY=" + screen.Name() + " XAUTHORITY=" + Quote(screen.Authority()) + " xdotool " + args +
                           " 2>/dev/null </dev/null");
}
// Its output alone, empty when it fails.
inline std::string XDo(const VirtualDisplay& screen, const std::string& args) { return XDoRun(screen, args).out; }

// The left button clicked `times` at `at` of the screen, `delayMs` apart (two within the system's
// interval make a double click). The server takes the move before the clicks; no --sync, which
// waits for a motion that never comes when the pointer is there already.
inline bool ClickAt(const VirtualDisplay& screen, QPoint at, int times = 1, int delayMs = 100) {
    return XDoRun(screen, "mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click --repeat " +
                              std::to_string(times) + " --delay " + std::to_string(delayMs) + " 1").code == 0;
}
// Keys typed on the keyboard (xdotool's names: Return, Tab, space...), to the window that has it.
inline bool TypeKeys(const VirtualDisplay& screen, const std::string& keys, int delayMs = 40) {
    return XDoRun(screen, "key --delay " + std::to_string(delayMs) + " " + keys).code == 0;
}

// The place and size of the screen's window `id` (as xdotool names it); empty when it has none.
inline QRect WindowRect(const VirtualDisplay& screen, const std::string& id) {
    std::istringstream shell(XDo(screen, "getwindowgeometry --shell " + id));
    int x = 0, y = 0, w = 0, h = 0;
    for (std::string l; std::getline(shell, l);) {
        const auto eq = l.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = l.substr(0, eq);
        const int value = std::atoi(l.c_str() + eq + 1);
        if (key == "X") x = value;
        if (key == "Y") y = value;
        if (key == "WIDTH") w = value;
        if (key == "HEIGHT") h = value;
    }
    return QRect(x, y, w, h);
}

// Where the program's main window (640 x 420) lies on the screen; false until it shows.
inline bool MainWindowPlace(const VirtualDisplay& screen, QPoint& topLeft) {
    std::istringstream ids(XDo(screen, "search --onlyvisible --class Vantrell"));
    for (std::string id; std::getline(ids, id);) {
        const QRect place = WindowRect(screen, id);
        if (place.size() == QSize(640, 420)) {
            topLeft = place.topLeft();
            return true;
        }
    }
    return false;
}

struct Popup {
    std::string id, kind, modal, title, message;
};

class User {
public:
    User() = default;
    explicit User(RunningProgram& program) : program_(&program) {}

    // Presses the control showing `label` once it shows; false (with what does show) when it
    // never does.
    [[nodiscard]] bool Press(const std::string& movie, const std::string& label, int nth = 1) {
        const std::string args = "press " + Quote(movie) + " " + Quote(label) +
                                 (nth > 1 ? " --nth " + std::to_string(nth) : std::string());
        ProgramRun run = program_->Ctl(args);
        for (const auto end = std::chrono::steady_clock::now() + kPatience;
             run.code == 1 && std::chrono::steady_clock::now() < end; run = program_->Ctl(args))
            std::this_thread::sleep_for(50ms);
        if (run.code != 0) ADD_FAILURE() << "press " << movie << " " << label << ": " << run.out;
        return run.code == 0;
    }
    // The screen point of the control of `movie` showing `label`, for a click of the window
    // system's own; false while it shows none or its window holds clicks.
    [[nodiscard]] bool Where(const std::string& movie, const std::string& label, QPoint& at, int nth = 1) {
        const ProgramRun run =
            program_->Ctl("where " + Quote(movie) + " " + Quote(label) + (nth > 1 ? " --nth " + std::to_string(nth) : ""));
        std::istringstream in(run.out);
        int x = 0, y = 0;
        if (run.code != 0 || !(in >> x >> y)) return false;
        at = QPoint(x, y);
        return true;
    }
    [[nodiscard]] bool Key(const std::string& movie, const std::string& keys) {
        return program_->Ctl("key " + Quote(movie) + " " + keys).code == 0;
    }
    // The visible labels of a movie, one a line.
    std::string Labels(const std::string& movie) {
        const std::string out = program_->Ctl("press " + Quote(movie) + " '\x01'").out;
        const auto colon = out.find(":\n");
        return colon == std::string::npos ? out : out.substr(colon + 2);
    }
    bool Shows(const std::string& movie, const std::string& label) {
        const std::string labels = "\n" + Labels(movie);
        return labels.find("\n" + label + "\n") != std::string::npos;
    }

    // "NAME<TAB>grid visible|hidden".
    std::string Page() {
        const std::string out = Chomp(program_->Ctl("page").out);
        return out.rfind("page ", 0) == 0 ? out.substr(5) : out;
    }
    [[nodiscard]] bool WaitPage(const std::string& page, bool grid) {
        const std::string want = page + "\tgrid " + (grid ? "visible" : "hidden");
        return Until([&] { return Page() == want; }, "page " + want + ", not " + Page());
    }

    std::string Var(const std::string& movie, const std::string& name) {
        return Chomp(program_->Ctl("var " + movie + " " + Quote(name)).out);
    }
    [[nodiscard]] bool WaitVar(const std::string& movie, const std::string& name, const std::string& value) {
        const ProgramRun run = program_->Ctl("wait " + movie + " " + Quote(name) + " " + Quote(value) + " --timeout 120");
        if (run.code != 0) ADD_FAILURE() << name << " is " << run.out << " not " << value;
        return run.code == 0;
    }

    std::vector<Popup> Popups() {
        std::vector<Popup> popups;
        std::istringstream lines(program_->Ctl("popups").out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("popup ", 0) != 0) continue;
            std::istringstream fields(line.substr(6));
            Popup popup;
            std::getline(fields, popup.id, '\t');
            std::getline(fields, popup.kind, '\t');
            std::getline(fields, popup.modal, '\t');
            std::getline(fields, popup.title, '\t');
            std::getline(fields, popup.message, '\t');
            popups.push_back(popup);
        }
        return popups;
    }
    // The newest open popup titled `title`, once one is open.
    Popup WaitPopup(const std::string& title) {
        Popup found;
        Until([&] {
            for (const Popup& popup : Popups())
                if (popup.title == title) found = popup;
            return !found.id.empty();
        }, "a popup titled " + title);
        return found;
    }
    [[nodiscard]] bool WaitClosed(const Popup& popup) {
        return Until([&] {
            for (const Popup& open : Popups())
                if (open.id == popup.id) return false;
            return true;
        }, "popup " + popup.title + " to close");
    }
    // Clicks `caption` on the popup titled `title` and waits until it has closed.
    [[nodiscard]] bool Answer(const std::string& title, const std::string& caption) {
        const Popup popup = WaitPopup(title);
        return !popup.id.empty() && Press(popup.id, caption) && WaitClosed(popup);
    }

    // The grid's lines that start with `kind` ("row " or "item ").
    std::vector<std::string> Grid(const std::string& kind = "row ") {
        std::vector<std::string> lines;
        std::istringstream in(program_->Ctl("grid").out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(kind, 0) == 0) lines.push_back(line);
        return lines;
    }

    // The tray icon's menu, as a right click on the icon shows it.
    [[nodiscard]] bool TrayMenu(const std::string& item) {
        return program_->Ctl("tray right").code == 0 && program_->Ctl("menu " + item).code == 0;
    }

    void Snap(const std::string& name) {
        EXPECT_EQ(program_->Ctl("snap " + Quote((SnapFolder() / ("e2e-" + name + ".png")).string())).code, 0) << name;
    }

    // The screen over the program's windows and popups, as the display server holds it.
    void ScreenSnap(const std::string& name) {
        EXPECT_EQ(program_->Ctl("snap --screen " + Quote((SnapFolder() / ("e2e-" + name + "-screen.png")).string())).code, 0)
            << name;
    }

    // Waits until the screen, as the display server holds it, shows `popup` drawn: its title bar,
    // its text on the light card and its filled default button, not one colour. The picture stays
    // as e2e-NAME-screen.png.
    [[nodiscard]] bool SeesDrawn(const Popup& popup, const std::string& name) {
        const std::string file = (SnapFolder() / ("e2e-" + name + "-screen.png")).string();
        std::string why;
        const bool drawn = Until([&] {
            if (program_->Ctl("snap --screen " + Quote(file) + " " + popup.id).code != 0) {
                why = "no picture of the screen";
                return false;
            }
            why = DrawnBox(QImage(QString::fromStdString(file)));
            return why.empty();
        }, "the box " + popup.title + " drawn on the screen");
        if (!drawn) ADD_FAILURE() << name << ": " << why << " (" << file << ")";
        return drawn;
    }

    template <typename Check>
    bool Until(Check check, const std::string& what) {
        for (const auto end = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < end;) {
            if (check()) return true;
            std::this_thread::sleep_for(50ms);
        }
        if (check()) return true;
        ADD_FAILURE() << "waited in vain for " << what;
        return false;
    }

    RunningProgram& Program() { return *program_; }

private:
    RunningProgram* program_ = nullptr;
};

// The program's start-up is done (its counters read) and it shows its home page.
inline bool Started(RunningProgram& program, User& user) {
    return program.Ready() && user.Until([&] { return !user.Var("main", "_root.NumOfScans_N").empty(); }, "the start-up") &&
           user.WaitPage("Home", false);
}

// From any page: Home, "Scan now", the quick scan's Start, Proceed once it is done; true once the
// results page shows with its grid.
inline bool QuickScanToResults(User& user) {
    return user.Press("main", "Home") && user.WaitPage("Home", false) && user.Press("main", "Scan now") &&
           user.WaitPage("Scan", false) && user.Press("main", "Start") &&
           user.WaitVar("scan", "_root.AbortScan", "Proceed") && user.Press("scan", "Proceed") &&
           user.WaitPage("Results", true);
}

// The results page's "All:" button for every row, then "Apply actions"; true once the outcome
// shows. `action` is the grid's name of the action the button sets.
inline bool ApplyToAll(User& user, const std::string& button, const std::string& action) {
    return user.Press("main", button) &&
           user.Until([&] {
               const std::vector<std::string> rows = user.Grid();
               for (const std::string& row : rows)
                   if (row.find("\t" + action + "\tshown") == std::string::npos) return false;
               return !rows.empty();
           }, "every row set to " + action) &&
           user.Press("main", "Apply actions") && user.WaitVar("main", "_root.resultmsg", "1");
}

// A journey: the test lays out its machine, starts the program on an X server of its own and
// walks as a person would. The movies are drawn by Qt Quick's software renderer, which starts in
// a fraction of the time OpenGL without a graphics card takes; a journey about what the screen
// shows draws them with OpenGL (`Journey(VirtualDisplay::Movies::OpenGl)`).
class Journey : public ::testing::Test {
protected:
    explicit Journey(VirtualDisplay::Movies movies = VirtualDisplay::Movies::SoftwareRenderer)
        : screen(machine.Folder(), movies) {}
    // A machine of another Windows.
    explicit Journey(win::OsKind os) : machine(os), screen(machine.Folder(), VirtualDisplay::Movies::SoftwareRenderer) {}

    // Starts the program (installing it first unless told not to), with `args`; true once its
    // home page shows.
    bool Start(bool install = true, std::vector<std::string> args = {}) {
        running_ = std::make_unique<RunningProgram>(machine, std::move(args), install, &screen);
        user = User(*running_);
        return Started(*running_, user);
    }
    // The tray menu's Exit: the program ends in order.
    void Quit() {
        EXPECT_EQ(running_->Ctl("quit").code, 0);
        EXPECT_TRUE(running_->EndsWell());
    }
    void PlantThreat() { machine.WriteFile(kDesktopThreat, kThreatText); }
    RunningProgram& Program() { return *running_; }

    TestMachine machine;
    VirtualDisplay screen;
    User user;

private:
    std::unique_ptr<RunningProgram> running_;
};

}  // namespace e2e

}  // namespace vantrell::test
