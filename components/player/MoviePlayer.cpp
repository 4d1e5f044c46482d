/*
 * Converts the program's variable names, clip targets and movie paths into the forms the runtime
 * uses, and works out where a played clip stops.
 */
#include "components/player/MoviePlayer.h"

#include <algorithm>
#include <string_view>

namespace vantrell::player {

namespace {
constexpr std::string_view kRoot = "_root";
}

std::string VariableKey(const std::string& name) {
    // Only a "_root." prefix is stripped; "_root" alone and "_rootX" stay as they are.
    if (name.size() > kRoot.size() && name.compare(0, kRoot.size(), kRoot) == 0 && name[kRoot.size()] == '.')
        return name.substr(kRoot.size() + 1);
    return name;
}

std::string ClipPath(const std::string& target) {
    if (target == kRoot || target.rfind("_root.", 0) == 0) return target;
    return target.empty() ? std::string(kRoot) : std::string(kRoot) + "." + target;
}

std::string QmlPathOf(const std::string& movieUrl) {
    const auto slash = movieUrl.find_last_of("\\/");
    const auto dot = movieUrl.find_last_of('.');
    // A dot before the last slash belongs to a folder: "C:\P.d\Main" becomes "C:\P.d\Main.qml".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return movieUrl + ".qml";
    return movieUrl.substr(0, dot) + ".qml";
}

int NextStopFrame(int frame, int frameCount, const std::vector<int>& stops) {
    const int last = std::max(frameCount - 1, 0);
    // With 10 frames and stops {3, 7}: from frame 3 the result is 7; from frame 9 it starts over
    // at 0 and stops at 3. With one frame or none, the result is 0.
    if (frame >= last && last > 0) frame = 0;
    int best = last;
    for (int stop : stops)
        if (stop > frame && stop < best) best = stop;
    return std::max(best, std::min(frame, last));
}

}  // namespace vantrell::player
