// vantrell_regwriter MACHINE KEY PREFIX COUNT: sets COUNT values PREFIX0, PREFIX1, ... of the key
// HKEY_CURRENT_USER\KEY of the machine, one write each, as fast as it can; the data of each is
// "C:\" and its name and ".exe". Exits 1 when a write fails.
#include <cstdlib>
#include <string>

#include "os/machine/Machine.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    win::UseMachine(argv[1]);
    win::HKEY key = nullptr;
    if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, argv[2], 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != 0)
        return 1;
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
        const std::string name = argv[3] + std::to_string(i);
        const std::string data = "C:\\" + name + ".exe";
        if (win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(data.c_str()),
                               static_cast<win::DWORD>(data.size() + 1)) != 0)
            return 1;
    }
    win::RegCloseKey(key);
    return 0;
}
