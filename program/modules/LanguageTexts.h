/*
 * Names every text the program shows or logs as a constant that pairs a lookup key with its
 * English fallback, for LangMessages::GetLangMessage to look up in the "Messages" section of the
 * language file. The keys are decimal digits kept as strings and handed to the lookup as they
 * stand. Several names reuse one key with a different casing or wording of the English. A language
 * file that has that key gives all of them its one text; without the key, each keeps its own
 * English. kAll lists every text above it, and the two texts after it stand outside that list.
 */
#pragma once
// The language texts the program shows or logs: each use by its name, with the key it is looked up
// under and its English text, which stands when the language file lacks the key. Two uses may
// share a key and still each keep their own English text.

namespace LangText {

// Two pointers to string literals, so each constant is a constant expression with static storage.
// Every entry here sets both fields.
struct Text {
    // The keys run from "1" upward with gaps: no text uses "12", "13", "24", "28", "36", "47" to
    // "49", "52", "81", "82", "97" or "100".
    const char* key;
    // GetLangMessage returns this when the language file or the key is missing, and also when the
    // language name is not a plain file name.
    const char* english;
};

// Yes and YesButton share "1". When a language file holds key 1, both show its one text, so the
// button's capitals survive only in the English fallback.
inline constexpr Text Yes{"1", "Yes"};
inline constexpr Text YesButton{"1", "YES"};
inline constexpr Text No{"2", "No"};
inline constexpr Text NoButton{"2", "NO"};
// Ok and OkButton, like No and NoButton under "2", follow the same pattern under "3".
inline constexpr Text Ok{"3", "Ok"};
inline constexpr Text OkButton{"3", "OK"};
// These capitalised captions have keys of their own, apart from the plain-case Allow and Block
// under "45" and "46".
inline constexpr Text AllowButton{"4", "ALLOW"};
inline constexpr Text BlockButton{"5", "BLOCK"};
inline constexpr Text RemoveToolItemQuestion{"6",
    "Please, Make sure that you have created a backup from the current tool first, Continue?"};
// RemoveAllTitle below shares "7" and has the same English, so the two read alike with or without
// a language file.
inline constexpr Text RemoveToolItemTitle{"7", "Sure?."};
// The title of the questions before a whole list goes.
inline constexpr Text RemoveAllTitle{"7", "Sure?."};
inline constexpr Text ToolBackedUpNotice{"8", "The current tool values have been backuped."};
// ActionsAppliedTitle and ToolBackedUpTitle share "9" and differ in English only by the final dot.
// A language file's text for 9 removes that difference.
inline constexpr Text ActionsAppliedTitle{"9", "Done"};
inline constexpr Text ToolBackedUpTitle{"9", "Done."};
inline constexpr Text RestoreToolQuestion{"10",
    "All the current tool values will be overwritten with the saved values, Continue?"};
inline constexpr Text RestoreToolTitle{"11", "Continue?."};
inline constexpr Text AnotherInstanceRunning{"14", "Another instance is already running and has been activated."};
inline constexpr Text SpywareInMemory{"15",
    "There is spyware or more running in your Memory. You should perform a deep scan, Scan Now?"};
inline constexpr Text SpywareInMemoryTitle{"16", "Vantrell  Spyware Detected."};
inline constexpr Text DefinitionsOld{"17", "Your definitions file is older than two weeks, Do you want to update it?"};
inline constexpr Text DefinitionsOldTitle{"18", "Old Database."};
inline constexpr Text DefinitionsMissing{"19", "The definition file is missing, Please re-install the program"};
// ProgramTitleWithoutDot shares "20" with this. It shows the title without the dot only while key
// 20 is missing from the language file.
inline constexpr Text ProgramTitle{"20", "Vantrell."};
inline constexpr Text ProgramTitleWithoutDot{"20", "Vantrell"};
inline constexpr Text Keep{"21", "Keep"};
// Minimize and MinimizeButton share "22" and differ in English only in case.
inline constexpr Text Minimize{"22", "Minimize"};
inline constexpr Text MinimizeButton{"22", "MINIMIZE"};
// The English stops after "or just" with no closing mark.
inline constexpr Text ReallyQuit{"23", "Do You Really Want to quit or just"};
inline constexpr Text ReallyQuitTitle{"25", "Really Quit?"};
// End and Cancel each share a key with their capitalised button form: "26" and "27".
inline constexpr Text End{"26", "End"};
inline constexpr Text EndButton{"26", "END"};
inline constexpr Text Cancel{"27", "Cancel"};
inline constexpr Text CancelButton{"27", "CANCEL"};
// NoNewThreatsTitle and the three texts after it, "29" to "32", cover the case where every
// detected threat or only some of them were ignored before.
inline constexpr Text NoNewThreatsTitle{"29", "No New Threats Detected"};
inline constexpr Text AllThreatsIgnored{"30", "All detected threats have been ignored before."};
inline constexpr Text SomeThreatsIgnored{"31", "Some detected threats have been ignored before."};
inline constexpr Text IgnoredThreatsTitle{"32", "Ignored Threats Detected"};
// NeedReboot under "33" goes with NeedRebootTitle under "34".
inline constexpr Text NeedReboot{"33",
    "Some items will be removed after rebooting, Please reboot your system as soon as possible"};
inline constexpr Text NeedRebootTitle{"34", "Need Reboot"};
inline constexpr Text ActionsApplied{"35", "Actions have been applied successfully."};
inline constexpr Text AdvancedScanWarning{"37", "This option Will tremendously increase the scanning time."};
inline constexpr Text Saved{"38", "Saved."};
// SavedShields, "39", is a longer form of Saved, "38", with a key of its own.
inline constexpr Text SavedShields{"39", "Saved, Some shields may not work until restarting the program."};
// The English ends with an open "[" and no closing bracket.
inline constexpr Text FlashCommandError{"40", "Error occured while manipulating a flash command["};
// ChangeAllowed, ChangeBlocked and ChangeNeedsApproval each end with a colon.
// MonitoringAlertTitle, "42", sits between them.
inline constexpr Text ChangeAllowed{"41", "The following change has been allowed:"};
inline constexpr Text MonitoringAlertTitle{"42", "Monitoring Alert"};
inline constexpr Text ChangeBlocked{"43", "The following change has been blocked:"};
inline constexpr Text ChangeNeedsApproval{"44", "The following change needs your approval:"};
// Unlike the Yes and No pairs, these plain-case forms take keys apart from their buttons, so a
// language file can word them differently.
inline constexpr Text Allow{"45", "Allow"};
inline constexpr Text Block{"46", "Block"};
inline constexpr Text DetailsTitle{"50", "Details"};
inline constexpr Text SpywareName{"51", "Spyware Name:"};
// SpywareLevel takes "53" after SpywareName's "51"; no text uses "52".
inline constexpr Text SpywareLevel{"53", "Spyware Level:"};
inline constexpr Text SpywareDescription{"54", "Spyware Description:"};
inline constexpr Text RecommendedAction{"55", "Recommended Action:"};
inline constexpr Text SubItemsDetected{"56", "SubItems detected:"};
// The four action words run from "57" to "60" in a row.
inline constexpr Text Remove{"57", "Remove"};
inline constexpr Text Quarantine{"58", "Quarantine"};
inline constexpr Text IgnoreOnce{"59", "Ignore Once"};
inline constexpr Text AlwaysIgnore{"60", "Always Ignore"};
// Each category name from "61" to "68" has its description twelve keys later, in the same order:
// Spyware "61" goes with SpywareText "73", and Trojan "68" with TrojanText "80".
inline constexpr Text Spyware{"61", "Spyware"};
inline constexpr Text Adware{"62", "Adware"};
inline constexpr Text Worm{"63", "Worm"};
inline constexpr Text Dialer{"64", "Dialer"};
inline constexpr Text Hijacker{"65", "Hijacker"};
inline constexpr Text Keylogger{"66", "Keylogger"};
inline constexpr Text Macro{"67", "Macro"};
inline constexpr Text Trojan{"68", "Trojan"};
// The four levels run from "69" (Severe) down to "72" (Low).
inline constexpr Text Severe{"69", "Severe"};
inline constexpr Text High{"70", "High"};
inline constexpr Text Moderate{"71", "Moderate"};
inline constexpr Text Low{"72", "Low"};
// The adjacent literals are joined at compile time into one string, so a language file's text for
// "73" replaces the whole paragraph. This English ends with a blank after "etc.".
inline constexpr Text SpywareText{"73",
    "A program that gathers information and can be 'silently' installed and run in 'stealth' "
    "mode. This kind of software is used to gather information from a user's machine, such as "
    "recorded keystrokes (passwords), a list of websites visited by the user, applications "
    "installed on the machine, the version of operating system, registry settings, etc. "};
// AdwareText, HijackerText and KeyloggerText begin in lower case with a verb, not with the
// category's own name.
inline constexpr Text AdwareText{"74",
    "is an advertising-oriented spyware that downloads and displays advertisements in a popup "
    "window while a user is browsing the Web"};
inline constexpr Text WormText{"75",
    "is a self-replicating virus that does not alter files but resides in active memory and "
    "duplicates itself. Worms use parts of an operating system that are automatic and usually "
    "invisible to the user. It is common for worms to be noticed only when their uncontrolled "
    "replication consumes system resources, slowing or halting other tasks."};
inline constexpr Text DialerText{"76",
    "Programs that use a computer or modem to dial out to a 900 number or FTP site, typically "
    "to accrue charges. Dialers can be installed with or without a user's explicit knowledge, "
    "and may perform their dialing activity without a user's specific consent prior to dialing."};
inline constexpr Text HijackerText{"77",
    "is software that resets your browser's settings to point to other sites. Hijacks may "
    "reroute your info and address requests through an unseen site, capturing that info. In "
    "such hijacks, your browser may behave normally, but be slower."};
inline constexpr Text KeyloggerText{"78",
    "records keystrokes and may send this information to a predefined email address."};
inline constexpr Text MacroText{"79",
    "A set of keystrokes and instructions that are recorded, saved, and assigned to a short "
    "key code. When the key code is typed, the recorded keystrokes and instructions execute "
    "(play back). Macros can simplify day-to-day operations, which otherwise become tedious. "
    "For example, a single macro keystroke can set up a connection using pcAnywhere."};
// The longest description. Its English, like the others, is one string, with no key for each
// sentence.
inline constexpr Text TrojanText{"80",
    "A Trojan Horse portrays itself as something other than what it is at the point of "
    "execution. While it may advertise its activity after launching, this information is not "
    "apparent to the user beforehand. A Trojan Horse neither replicates nor copies itself, but "
    "causes damage or compromises the security of the computer. A Trojan Horse must be sent by "
    "someone or carried by another program and may arrive in the form of a joke program or "
    "software of some sort. The malicious functionality of a Trojan Horse may be anything "
    "undesirable for a computer user, including data destruction or compromising a system by "
    "providing a means for another computer to gain access, thus bypassing normal access "
    "controls."};
// Proceed takes "83" right after TrojanText's "80"; no text uses "81" or "82".
inline constexpr Text Proceed{"83", "Proceed"};
inline constexpr Text ScanAborted{"84", "Scan Aborted"};
inline constexpr Text ScanFinished{"85", "Scan Finished"};
// InitializingDeepScan and InitializingCustomScan, under "86" and "141", are the two scan
// openings, with keys of their own.
inline constexpr Text InitializingDeepScan{"86", "Initializing Deep Scan, wait..."};
inline constexpr Text ScanAbortedNoDefinitions{"87", "Scan Aborted, Data Base is not found"};
// StartScanningMemory, StartCheckingMemory and EndOfCheckingMemory take "88" to "90" in a row.
inline constexpr Text StartScanningMemory{"88", "Start Scanning Memory."};
inline constexpr Text StartCheckingMemory{"89", "Start Checking Memory."};
inline constexpr Text EndOfCheckingMemory{"90", "End of Checking Memory."};
inline constexpr Text StartScanningRegistry{"91", "Start Scanning Registry."};
inline constexpr Text StartScanningFilesFolders{"92", "Start Scanning Files and Folders."};
inline constexpr Text StartSession{"93", "Start Session..."};
inline constexpr Text StartLoadingDefinitions{"94", "Start Loading Data Base..."};
inline constexpr Text DefinitionsNotExist{"94", "DataBase File is not exist."};
inline constexpr Text DefinitionsNotFound{"95", "Data Base File is not Found..."};
inline constexpr Text QuitSession{"96", "Quit Session..."};
inline constexpr Text DefinitionsLoaded{"98", "Data Base Loaded Sucessfuly."};
// HighPriorityWarning takes "99", and the Menu texts start at "101", so no text uses "100".
inline constexpr Text HighPriorityWarning{"99",
    "This option will speed up the program BUT may somtimes hang up the program itself or "
    "other programs for a while."};
// The Menu texts run from "101" to "108", four of them enabling a shield.
inline constexpr Text MenuQuickScan{"101", "Quick Scan Now"};
inline constexpr Text MenuAlerts{"102", "Alerts"};
inline constexpr Text MenuSettings{"103", "Settings"};
inline constexpr Text MenuMemoryShield{"104", "Enable Memory Process Shield"};
inline constexpr Text MenuStartupShield{"105", "Enable StartUp Shield"};
inline constexpr Text MenuHijackShield{"106", "Enable Hijacker Shield"};
inline constexpr Text MenuFavoritesShield{"107", "Enable IE Favorites Shield"};
inline constexpr Text MenuExit{"108", "Exit Vantrell"};
// The four stage names take "109" to "112", in a different order from the Start texts "88" to
// "92".
inline constexpr Text ScanningFilesFolders{"109", "Scanning Files and Folders"};
inline constexpr Text ScanningCookies{"110", "Scanning Cookies"};
inline constexpr Text ScanningMemory{"111", "Scanning Memory Processes"};
inline constexpr Text ScanningRegistry{"112", "Scanning Registry"};
inline constexpr Text Abort{"113", "Abort"};
// The three notes run from "114" to "116".
inline constexpr Text BhoNote{"114",
    "BHO can control, monitor, and modify the whole internet flow and block web sites through "
    "Intenet Explorer only."};
inline constexpr Text LspNote{"115",
    "LSP can control, monitor, and modify the whole internet flow and block web sites."};
inline constexpr Text HostsNote{"116", "Hosts entries can block or redirect web sites through internet explorer."};
// Type, Value and Note take "117", "119" and "120", with HostsFileEntry "118" between them.
inline constexpr Text Type{"117", "Type"};
inline constexpr Text HostsFileEntry{"118", "Hosts file entry"};
inline constexpr Text Value{"119", "Value"};
inline constexpr Text Note{"120", "Note"};
inline constexpr Text StartupProgram{"121", "Startup Program."};
inline constexpr Text Path{"122", "Path"};
inline constexpr Text Location{"123", "Location"};
// The Label texts end with a colon and take keys apart from the plain Path and Location under
// "122" and "123". TypeStartupProgram puts label and type in one text under "124".
inline constexpr Text TypeStartupProgram{"124", "Type:Startup Program"};
inline constexpr Text PathLabel{"125", "Path:"};
inline constexpr Text LocationLabel{"126", "Location:"};
inline constexpr Text NameLabel{"127", "Name:"};
// These entry kinds run from "128" to "134", each ending with a dot.
inline constexpr Text IEHijackEntry{"128", "IE Hijack Entry."};
inline constexpr Text FavoritesHijack{"129", "Favorites Hijack."};
inline constexpr Text ActiveXInstalling{"130", "IE ActiveX Control is trying to install."};
inline constexpr Text BrowserHelperObject{"131", "IE Browser Helper Object."};
inline constexpr Text NewToolbar{"132", "New IE Tool Bar Installation."};
inline constexpr Text NewWinsockLsp{"133", "New Winsock LSP Installation."};
inline constexpr Text NewService{"134", "New Service Installation."};
inline constexpr Text PrivacyCommandError{"134", "Error occured while manipulating a flash command["};
// The three action texts, "135" to "137", end with a colon.
inline constexpr Text RemovingThreat{"135", "Removing Threat:"};
inline constexpr Text QuarantiningThreat{"136", "Quarantining Threat:"};
inline constexpr Text IgnoringThreat{"137", "Ignoring Threat:"};
inline constexpr Text ActiveXControl{"138", "ActiveX Control."};
// UnableToSetKeyValue takes "139", with ActiveXControl "138" just above it.
inline constexpr Text UnableToSetKeyValue{"139", "Unable to set a key value"};
inline constexpr Text InitializingCustomScan{"141", "Initializing Custom Scan, Please wait..."};
inline constexpr Text CannotShowResults{"142", "Can not show results."};
// ErrorTitle takes "143", just before the three column headers from "144" to "146".
inline constexpr Text ErrorTitle{"143", "Error"};
inline constexpr Text ThreatNameHeader{"144", "Threat Name"};
inline constexpr Text LevelHeader{"145", "Level"};
inline constexpr Text ActionHeader{"146", "Action"};
inline constexpr Text ToSystemTray{"147", "to system tray to protect your system against spyware?"};
inline constexpr Text OutlookRestart{"147", "* This option requires restarting Outlook"};
inline constexpr Text MsnNotInstalled{"148", "MSN Messanger is not installed in your system."};
inline constexpr Text AlexaWarning{"149", "You have selected 'Disable Alexa logging' which is unrecoverable action."};
// The questions before a whole list goes.
inline constexpr Text RemoveAllQuarantined{"180",
    "All quarantined threats will be deleted for good and can not be restored, Continue?"};
// Unlike RemoveAllQuarantined, this question states that the threats come back at the next scan.
inline constexpr Text RemoveAllIgnored{"181",
    "All threats will be taken off the ignore list and reported again by the next scan, Continue?"};
// ClearAllAllowed and ClearAllBlocked differ only in the list they name. Their separate keys let a
// language file word each one on its own.
inline constexpr Text ClearAllAllowed{"182",
    "All allowed changes will be taken off the list and asked about again, Continue?"};
// ClearAllBlocked is also the last entry of kAll.
inline constexpr Text ClearAllBlocked{"183",
    "All blocked changes will be taken off the list and asked about again, Continue?"};

// Every text above, in key order.
inline constexpr const Text* kAll[] = {
    &Yes, &YesButton, &No, &NoButton, &NoNewThreatsTitle, &Ok, &OkButton, &AllowButton, &BlockButton,
    &RemoveToolItemQuestion, &RemoveToolItemTitle, &RemoveAllTitle, &ToolBackedUpNotice, &ActionsAppliedTitle,
    &ToolBackedUpTitle, &RestoreToolQuestion, &RestoreToolTitle, &AnotherInstanceRunning, &SpywareInMemory,
    &SpywareInMemoryTitle, &DefinitionsOld, &DefinitionsOldTitle, &DefinitionsMissing, &ProgramTitle,
    &ProgramTitleWithoutDot, &Keep, &Minimize, &MinimizeButton, &ReallyQuit, &ReallyQuitTitle, &End,
    &EndButton, &Cancel, &CancelButton, &AllThreatsIgnored, &SomeThreatsIgnored, &IgnoredThreatsTitle,
    &NeedReboot, &NeedRebootTitle, &ActionsApplied, &AdvancedScanWarning, &Saved, &SavedShields,
    &FlashCommandError, &ChangeAllowed, &MonitoringAlertTitle, &ChangeBlocked, &ChangeNeedsApproval, &Allow,
    &Block, &DetailsTitle, &SpywareName, &SpywareLevel, &SpywareDescription, &RecommendedAction,
    &SubItemsDetected, &Remove, &Quarantine, &IgnoreOnce, &AlwaysIgnore, &Spyware, &Adware, &Worm, &Dialer,
    &Hijacker, &Keylogger, &Macro, &Trojan, &Severe, &High, &Moderate, &Low, &SpywareText, &AdwareText,
    &WormText, &DialerText, &HijackerText, &KeyloggerText, &MacroText, &TrojanText, &Proceed, &ScanAborted,
    &ScanFinished, &InitializingDeepScan, &ScanAbortedNoDefinitions, &StartScanningMemory,
    &StartCheckingMemory, &EndOfCheckingMemory, &StartScanningRegistry, &StartScanningFilesFolders,
    &StartSession, &StartLoadingDefinitions, &DefinitionsNotExist, &DefinitionsNotFound, &QuitSession,
    &DefinitionsLoaded, &HighPriorityWarning, &MenuQuickScan, &MenuAlerts, &MenuSettings, &MenuMemoryShield,
    &MenuStartupShield, &MenuHijackShield, &MenuFavoritesShield, &MenuExit, &ScanningFilesFolders,
    &ScanningCookies, &ScanningMemory, &ScanningRegistry, &Abort, &BhoNote, &LspNote, &HostsNote, &Type,
    &HostsFileEntry, &Value, &Note, &StartupProgram, &Path, &Location, &TypeStartupProgram, &PathLabel,
    &LocationLabel, &NameLabel, &IEHijackEntry, &FavoritesHijack, &ActiveXInstalling, &BrowserHelperObject,
    &NewToolbar, &NewWinsockLsp, &NewService, &PrivacyCommandError, &RemovingThreat, &QuarantiningThreat,
    &IgnoringThreat, &ActiveXControl, &UnableToSetKeyValue, &InitializingCustomScan, &CannotShowResults,
    &ErrorTitle, &ThreatNameHeader, &LevelHeader, &ActionHeader, &ToSystemTray, &OutlookRestart,
    &MsnNotInstalled, &AlexaWarning, &RemoveAllQuarantined, &RemoveAllIgnored, &ClearAllAllowed, &ClearAllBlocked,
};

// The program's own texts beyond the shipped file: their English stands unless a language file
// gives the key.
inline constexpr Text NoUpdater{"175", "No updater is installed, so Vantrell cannot update itself."};
// Followed by a blank, the help file's path and ".".
inline constexpr Text HelpNotOpened{"176",
    "Vantrell could not open its help: no program to show it was found. The help file is"};

}  // namespace LangText
