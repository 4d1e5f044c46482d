#pragma once
// A real X server of the test's own: Xvfb on a display number it picks itself (-displayfd, so two
// tests started together never take the same one), reachable only with the test's cookie. The
// program started on it draws as on a person's screen, and the screen can be pictured as the
// server holds it. The server ends with the object.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace vantrell::test {

class VirtualDisplay {
public:
    // How a program on the display draws its Qt Quick movies: with OpenGL, as on a desktop without
    // a graphics card (Mesa's software OpenGL, which costs a second or so at each start), or with
    // Qt Quick's own software renderer.
    enum class Movies { OpenGl, SoftwareRenderer };

    // `folder` keeps the cookie file (the test machine's folder).
    explicit VirtualDisplay(const std::filesystem::path& folder, Movies movies = Movies::OpenGl,
                            const std::string& size = "1280x900x24")
        : movies_(movies) {
        // Qt's X11 platform asks for the session bus (the tray, accessibility) through libdbus and
        // Qt's D-Bus module, and now and then what that failed ask made is still held when the
        // process ends. The leak check of a sanitized program passes over what these libraries
        // allocate. A stack through Qt, built without frame pointers, ends at Qt's first frame,
        // so the rule names the core library in which Qt made the object. Offscreen, the
        // program's tests check the same program's leaks without these rules.
        const std::string suppressions = (folder / "lsan.supp").string();
        if (WriteFile(suppressions, "leak:libdbus-1.so\nleak:libQt6DBus.so\nleak:libQt6Core.so\n")) {
            const char* options = std::getenv("LSAN_OPTIONS");
            lsanOptions_ = std::string(options != nullptr && *options != '\0' ? std::string(options) + ":" : "") +
                           "suppressions=" + suppressions;
        }
        cookie_ = NewCookie();
        const std::string serverAuth = (folder / "xserver.auth").string();
        authority_ = (folder / "xclient.auth").string();
        // The server takes every cookie of its file, whatever display the entry names.
        if (!WriteAuthority(serverAuth, "0")) return;
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        // The server keeps its screen in a file of the folder (-fbdir): what it shows, boxes over
        // windows included, read straight from its memory.
        const std::filesystem::path memory = folder / "screen-memory";
        std::filesystem::create_directories(memory);
        screenFile_ = (memory / "Xvfb_screen0").string();
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", size,
                                      "-fbdir", memory.string(), "-nolisten", "tcp", "-auth", serverAuth, "-noreset"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // Its number comes through the pipe; what it says goes nowhere.
            fcntl(ready[1], F_SETFD, 0);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(ready[1]);
        ready_ = ready[0];
    }
    ~VirtualDisplay() { Stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Waits (the first time) until the server takes connections; false when it does not come up.
    // The server starts meanwhile, while the test lays out its machine.
    bool Up() {
        if (ready_ < 0) return !name_.empty();
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{ready_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
                continue;
            }
            char c = 0;
            if (read(ready_, &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(ready_);
        ready_ = -1;
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            !WriteAuthority(authority_, number)) {
            Stop();
            return false;
        }
        name_ = ":" + number;
        return true;
    }
    // ":N", once Up().
    const std::string& Name() const { return name_; }
    // The cookie file a client of this display reads (XAUTHORITY).
    const std::string& Authority() const { return authority_; }
    // The server's screen memory: an XWD picture the server keeps up to date.
    const std::string& ScreenFile() const { return screenFile_; }

    // For a child about to run on this display (after fork, before exec; Up() before the fork):
    // the display, the cookie and Qt's X11 platform.
    void UseInChild() const {
        setenv("DISPLAY", name_.c_str(), 1);
        setenv("XAUTHORITY", authority_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // No session bus on a test's screen, and none to be started: asked for one (the tray
        // icon asks), libdbus would launch a bus for the display, and that start can hang.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrell-test-no-session-bus", 1);
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's OpenGL driver is unloaded before the leak check, which then cannot tell what it
        // left from the program's own: sanitized, the movies go through the software renderer.
        const bool software = true;
#else
        const bool software = movies_ == Movies::SoftwareRenderer;
#endif
        if (software) setenv("QT_QUICK_BACKEND", "software", 1);
        else unsetenv("QT_QUICK_BACKEND");
        if (!lsanOptions_.empty()) setenv("LSAN_OPTIONS", lsanOptions_.c_str(), 1);
    }

private:
    static std::string NewCookie() {
        std::random_device random;
        std::string cookie;
        for (int i = 0; i < 16; ++i) cookie += static_cast<char>(random() & 0xFF);
        return cookie;
    }

    // One MIT-MAGIC-COOKIE-1 entry for any host (family Wild) and display `number`, in the
    // authority file's format: each field a big-endian length and its bytes.
    bool WriteAuthority(const std::string& file, const std::string& number) const {
        std::string entry = "\xFF\xFF";
        for (const std::string& bytes : {std::string(), number, std::string("MIT-MAGIC-COOKIE-1"), cookie_}) {
            entry += static_cast<char>((bytes.size() >> 8) & 0xFF);
            entry += static_cast<char>(bytes.size() & 0xFF);
            entry += bytes;
        }
        return WriteFile(file, entry);
    }

    // Readable by the test's user alone from the start.
    static bool WriteFile(const std::string& file, const std::string& text) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        return close(fd) == 0 && written;
    }

    void Stop() {
        if (ready_ >= 0) {
            close(ready_);
            ready_ = -1;
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        name_.clear();
    }

    Movies movies_;
    pid_t pid_ = -1;
    int ready_ = -1;  // where the server tells its number, until it has
    std::string name_;
    std::string cookie_;
    std::string authority_;
    std::string screenFile_;
    std::string lsanOptions_;
};

}  // namespace vantrell::test
