// machine: creates and looks after the Windows machines that Vantrell runs on.
#include <cstring>
#include <iostream>
#include <string>

#include "os/MachineSetup.h"

namespace {

int Usage() {
    std::cerr << "usage: machine init DIR [--os xp|2000|nt4|98|me] [--user NAME]\n";
    return 2;
}

int Init(int argc, char** argv) {
    if (argc < 3) return Usage();
    win::MachineOptions options;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--os" && i + 1 < argc) {
            if (!win::ParseOsKind(argv[++i], options.os)) {
                std::cerr << "machine: unknown --os " << argv[i] << "\n";
                return 2;
            }
        } else if (arg == "--user" && i + 1 < argc) {
            options.user = argv[++i];
        } else {
            return Usage();
        }
    }
    win::InitMachine(argv[2], options);
    std::cout << "machine created in " << argv[2] << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    try {
        if (std::strcmp(argv[1], "init") == 0) return Init(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "machine: " << e.what() << "\n";
        return 1;
    }
    return Usage();
}
