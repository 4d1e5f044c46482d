// uictl: drives the running program through its automation socket (the program started with
// VANTRELL_AUTOMATION=1 on the same machine, by the same user).
//   uictl [--machine DIR] fscommand main|scan|message|alert COMMAND [ARG]
//   uictl [--machine DIR] var MOVIE NAME | frame MOVIE CLIP | wait MOVIE NAME VALUE [--timeout S]
//   uictl [--machine DIR] popups | click ID CAPTION | grid | grid-action ID ACTION
//   uictl [--machine DIR] tray left|right | menu ITEM | windows | snap FILE.png | quit
//   uictl [--machine DIR] snap --screen FILE.png [ID]   (the screen as the display server holds it)
//   uictl [--machine DIR] heartbeat [start|stop]
//   uictl [--machine DIR] press MOVIE LABEL [--nth N] [--enabled] | where MOVIE LABEL [--nth N]
//   uictl [--machine DIR] key MOVIE KEYS... | page
// Exit code 0 on success, 1 when the answer is negative or a wait timed out, 2 on error.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "os/machine/Machine.h"

namespace {

int Usage() {
    std::cerr << "usage: uictl [--machine DIR] COMMAND [ARG...]\n"
                 "  fscommand MOVIE COMMAND [ARG]   MOVIE: main, scan, message or alert\n"
                 "  var MOVIE NAME | frame MOVIE CLIP | wait MOVIE NAME VALUE [--timeout S]\n"
                 "  popups | click ID CAPTION | grid | grid-action ID ACTION\n"
                 "  tray left|right | menu ITEM | windows | snap FILE.png | quit\n"
                 "  snap --screen FILE.png [ID]   the screen as the display server holds it\n"
                 "  heartbeat [start|stop]\n"
                 "  press MOVIE LABEL [--nth N] [--enabled] | where MOVIE LABEL [--nth N]\n"
                 "  key MOVIE KEYS... | page   MOVIE also a popup's ID\n";
    return 2;
}

bool SendAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args[0] == "--machine") {
            win::UseMachine(args[1]);
            args.erase(args.begin(), args.begin() + 2);
        }
        if (args.empty()) return Usage();
        std::vector<std::string> words = args;
        if (words[0] == "snap" && words.size() == 2) words[1] = std::filesystem::absolute(words[1]).string();
        if (words[0] == "snap" && words.size() >= 3 && words[1] == "--screen")
            words[2] = std::filesystem::absolute(words[2]).string();
        const std::string path = (win::CurrentMachine().RunFolder() / "automation.sock").string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            std::cerr << "uictl: socket path too long: " << path << "\n";
            return 2;
        }
        std::strcpy(address.sun_path, path.c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::cerr << "uictl: the program is not running with automation on (" << path << ")\n";
            return 2;
        }
        std::string request = std::to_string(words.size()) + "\n";
        for (const auto& word : words) request += std::to_string(word.size()) + "\n" + word;
        if (!SendAll(fd, request)) {
            std::cerr << "uictl: the program closed the connection\n";
            return 2;
        }
        std::string reply;
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
        close(fd);
        const auto newline = reply.find('\n');
        if (newline == std::string::npos || newline != 1 || reply[0] < '0' || reply[0] > '2') {
            std::cerr << "uictl: no answer from the program\n";
            return 2;
        }
        const int code = reply[0] - '0';
        // A press that found nothing lists what is visible, for a person reading the error.
        const bool toError = code == 2 || (code == 1 && (words[0] == "press" || words[0] == "where"));
        (toError ? std::cerr : std::cout) << reply.substr(newline + 1);
        return code;
    } catch (const std::exception& e) {
        std::cerr << "uictl: " << e.what() << "\n";
        return 2;
    }
}
