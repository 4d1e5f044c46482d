/*
 * Cleans the name one character at a time, then trims it, then guards device names, so trimming
 * can never bring a device name back.
 */
#include "common/SafePathComponent.h"

#include "os/types/Text.h"

std::string SafePathComponent(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool forbidden = u < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
        out += forbidden ? '_' : c;
    }
    const auto first = out.find_first_not_of(". ");
    out = first == std::string::npos ? "" : out.substr(first);
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    if (out.empty()) return "_";
    // The device test uses the part before the first dot, in upper case: "nul.txt" and "Com1.log"
    // both gain a leading "_", but "COM10" does not.
    const std::string stem = win::ToUpper(out.substr(0, out.find('.')));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    bool device = false;
    for (const char* d : kDevices) device = device || stem == d;
    if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9')
        device = true;
    return device ? "_" + out : out;
}
