#pragma once
// The scan and results pages' own texts beyond the program's table: the outcome lines of the
// application of actions and the refusals the pages show.
#include "program/modules/LanguageTexts.h"

namespace ScanText {

using LangText::Text;

inline constexpr Text QuarantineFailed{"150", "These threats could not be quarantined and were left in place:"};
inline constexpr Text RemovalFailed{"151", "Items that could not be removed:"};
inline constexpr Text LeftForReboot{"152", "Items that will be removed when Windows restarts:"};
inline constexpr Text NotHandled{"153", "Items that Vantrell cannot undo and left as they are:"};
inline constexpr Text ActionsNotAllApplied{"154", "Not all actions could be applied"};
inline constexpr Text EngineMissing{"155", "The scan engine could not be started. Please re-install the program."};
inline constexpr Text QuarantinedThreats{"166", "Quarantined:"};
inline constexpr Text RemovedThreats{"167", "Removed:"};
inline constexpr Text IgnoredThreats{"168", "Ignored:"};
inline constexpr Text RemovedShortcutPrograms{"169", "Programs removed with the shortcuts that start them:"};

}  // namespace ScanText
