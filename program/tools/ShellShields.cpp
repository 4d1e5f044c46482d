/*
 * Reads a shield's running state from the settings' ShieldRunningFlags. The start-up, hijack and
 * favorites shields have flags there, and every other kind reads as not running.
 */
#include "program/tools/ShellShields.h"

namespace modTools {

bool ShellShields::IsRunning(SHEILD_TYPE iSheild) {
    const vantrell::shell::ShieldRunningFlags& running = settings_.ShieldRunning();
    switch (iSheild) {
    case vantrell::STARTUP_MONITOR: return running.StartUp;
    case vantrell::IEHIJACK: return running.Hijack;
    case vantrell::FAVORITES_MONITOR: return running.Favorites;
    default: return false;
    }
}

}  // namespace modTools
