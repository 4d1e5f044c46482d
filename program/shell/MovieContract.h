/*
 * Each VANTRELL_MOVIE_* list is an X-macro: it takes a macro X and applies it to every entry in
 * order. Below, each list is expanded twice. The first expansion makes a constant per entry in the
 * namespace command, frame, page, variable or clip. The second makes a table of name and value
 * pairs (kCommands, kFrames, kPages, kVariables, kClips), where the code name is turned into a
 * string. One new X(...) line therefore gives both the constant and its table row. The helper
 * macros are undefined right after use so their names stay free for other code.
 */
#pragma once
// What the program and its movies agree on: the commands the movies send (fscommand), the
// frames of the main movie's clips, the names of the pages the main movie reports, the movies'
// variables and the clips the program drives. Written here alone; the movies read the same names
// from the context property `contract` (program/app/QtMovieContract.h). Where the results grid
// lies the movie says itself (its `gridSlot`).

namespace vantrell::shell::movie {

// X(name in code and in `contract.command`, the command the movie sends)
#define VANTRELL_MOVIE_COMMANDS(X)                          \
    X(Start, "IDC_FS_Start")                                \
    X(Drag, "IDC_FS_Drag")                                  \
    X(Close, "IDC_FS_Close")                                \
    X(Reset, "IDC_FS_Reset")                                \
    X(LiveUpdate, "IDC_FS_LiveUpdate")                      \
    X(Minimize, "IDC_FS_Minimize")                          \
    X(Alerts, "IDC_FS_Alerts")                              \
    X(Help, "IDC_FS_Help")                                  \
    X(RemoveAllowed, "IDC_FS_RemoveAllowed")                \
    X(RemoveBlocked, "IDC_FS_RemoveBlocked")                \
    X(ClearAllAllow, "IDC_FS_ClearAll_Allow")               \
    X(ClearAllBlocked, "IDC_FS_ClearAll_Blocked")           \
    X(AllowedItemClick, "IDC_FS_AllowedItemClick")          \
    X(BlockedItemClick, "IDC_FS_BlockedItemClick")          \
    X(Scan, "IDC_FS_Scan")                                  \
    X(ScanQuick, "IDC_FS_ScanQuick")                        \
    X(ScanDeep, "IDC_FS_ScanDeep")                          \
    X(DeepQuick, "IDC_FS_DeepQuick")                        \
    X(CustomScan, "IDC_FS_CustomScan ")                     \
    X(Abort, "IDC_FS_Abort")                                \
    X(Settings, "IDC_FS_Settings")                          \
    X(SystemShields, "IDC_FS_SystemShields")                \
    X(ManageLists, "IDC_FS_ManageLists")                    \
    X(ManageListsShort, "IDC_ManageLists")                  \
    X(ToolsSection, "IDC_FS_ToolsSection")                  \
    X(Privacy, "ID_FS_xpPrivolt")                           \
    X(AboutUs, "IDC_FS_AboutUS")                            \
    X(SelectAll, "SelectAll")                               \
    X(Action, "IDC_FS_Action")                              \
    X(ThreatDescription, "IDC_FS_ThreatDescription")        \
    X(ClearAllThreats, "IDC_FS_ClearAll_Threats")           \
    X(CloseResults, "IDC_FS_CloseResults")                  \
    X(BhoManager, "IDC_FS_BHOManager")                      \
    X(StartupManager, "IDC_FS_StartupManager")              \
    X(IeToolBarsManager, "IDC_FS_IEToolBarsManager")        \
    X(LspManager, "IDC_FS_LSPManager")                      \
    X(HostsFileManager, "IDC_FS_HostsFileManager")          \
    X(RemoveToolItem, "IDC_FS_RemoveToolItem")              \
    X(ShowToolTip, "IDC_FS_ShowToolTip")                    \
    X(ToolsBackUp, "IDC_FS_ToolsBackUp")                    \
    X(ToolsRestore, "IDC_FS_toolsRestore")                  \
    X(PrivacyBrowser, "IDC_FS_Ie6")                         \
    X(PrivacyServices, "IDC_FS_Service")                    \
    X(PrivacyMessenger, "IDC_FS_MSN")                       \
    X(PrivacyMediaPlayer, "IDC_FS_MediaPlayer")             \
    X(PrivacyErrorReport, "IDC_FS_ErrorReport")             \
    X(PrivacyMisc, "IDC_FS_Misc")                           \
    X(AccessLogging, "IDC_FS_ALogging")                     \
    X(PopupDrag, "IDC_FS_DRAG")                             \
    X(PopupManage, "IDC_FS_MANAGE")                         \
    /* the settings page */                                 \
    X(HighPriority, "IDC_FS_HighPriority")                  \
    X(AdvancedScanSelected, "IDC_FS_AdvancedScanSelected")  \
    X(BrowseQuarantine, "IDC_FS_BrowseQuarantine")          \
    X(BrowseLogFiles, "IDC_FS_BrowsLogFiles")               \
    X(VantrellOptions, "IDC_FS_VantrellOptions")            \
    X(SaveGeneralOptions, "IDC_FS_SaveGeneralOptions ")     \
    X(SaveSystemShields, "IDC_FS_SaveSystemShields ")       \
    X(SaveLiveUpdate, "IDC_FS_SaveLiveUpdate")              \
    X(UpdateNow, "IDC_FS_UpdateNow")                        \
    X(Restore, "IDC_FS_Restore")                            \
    X(RemoveQuarantined, "IDC_FS_RemoveQuarantined")        \
    X(RemoveAllQuarantined, "IDC_FS_RemoveAll_Quarantined") \
    X(RemoveIgnored, "IDC_FS_Remove")                       \
    X(RemoveAllIgnored, "IDC_FS_RemoveAll_Ignore")          \
    X(SaveScheduleOptions, "IDC_FS_SaveScheduleOptions")    \
    X(Quarantined, "IDC_FS_Quarantined")                    \
    X(IgnoreList, "IDC_FS_IgnoreList")

// X(name in code and in `contract.frame`, the frame of clip::LargForm)
#define VANTRELL_MOVIE_FRAMES(X)                                                \
    X(Home, 0)                                                                  \
    X(HomeFromResults, 10) /* the fade in of the home page after the results */ \
    X(HomeFromScan, 40)    /* the fade in of the home page after a scan */      \
    X(Results, 60)                                                              \
    X(ScanFrom, 70) /* the first frame that shows the scan page */              \
    X(Scan, 75)                                                                 \
    X(AlertsFrom, 80) /* the first frame that shows the alerts page */          \
    X(ManageAlerts, 88)                                                         \
    X(Alerts, 94)                                                               \
    X(Settings, 100)                                                            \
    X(Tools, 110)                                                               \
    X(Privacy, 115)                                                             \
    X(About, 118)                                                               \
    /* the frames of "_root": the settings show on 1 */                         \
    X(RootPages, 0)                                                             \
    X(RootSettings, 1)                                                          \
    /* clip::StartForm on 80 hands the scan's findings to the results */        \
    X(StartFormResults, 80)                                                     \
    /* clip::MainScanButton settled */                                          \
    X(ScanButtonSettled, 11)

// X(name in code and in `contract.page`, the name the main movie's `page` reports)
#define VANTRELL_MOVIE_PAGES(X) \
    X(Home, "Home")             \
    X(Results, "Results")       \
    X(Scan, "Scan")             \
    X(Alerts, "Alerts")         \
    X(Settings, "Settings")     \
    X(Tools, "Tools")           \
    X(Privacy, "Privacy")       \
    X(About, "About")

// X(name in code and in `contract.variable`, the name the movie holds it under). The program sets
// and reads it below the root clip, as variable::<name>; each name once, with the movie or page
// that shows it.
#define VANTRELL_MOVIE_VARIABLES(X)                                                             \
    /* the main movie as a whole */                                                             \
    X(Version, "Version")                                                                       \
    X(TFrameNo, "TFrameNo")                                                                     \
    X(TFrameNoo, "TFrameNoo")                                                                   \
    X(startBtns, "startBtns")                                                                   \
    X(startBtnStatus, "startBtnStatus")                                                         \
    X(ScanPanel, "ScanPanel") /* "1" while the scan panel covers the work area */               \
    /* the home page; DefFile_N also on the about page */                                       \
    X(DefFile_N, "DefFile_N")                                                                   \
    X(NumOfScans_N, "NumOfScans_N")                                                             \
    X(LastScan_D, "LastScan_D")                                                                 \
    X(NumOfInfItems_N, "NumOfInfItems_N")                                                       \
    X(NumOfIgnItems_N, "NumOfIgnItems_N")                                                       \
    X(NumOfQuarItems_N, "NumOfQuarItems_N")                                                     \
    X(NumOfRemItems_N, "NumOfRemItems_N")                                                       \
    /* the about page */                                                                        \
    X(DefVersion_N, "DefVersion_N")                                                             \
    X(WindowsVersion, "WindowsVersion")                                                         \
    /* the scan movie: counts scanned and found, the item at hand, its button and title */      \
    X(SMP, "SMP")                                                                               \
    X(SRI, "SRI")                                                                               \
    X(SFF, "SFF") /* also the settings page's files-and-folders box */                          \
    X(IMP, "IMP")                                                                               \
    X(IRI, "IRI")                                                                               \
    X(IFF, "IFF")                                                                               \
    X(filesPath, "filesPath")                                                                   \
    X(AbortScan, "AbortScan")                                                                   \
    X(ScanNowTitle, "ScanNowTitle")                                                             \
    X(DisableAbort, "DisableAbort")                                                             \
    /* the results page: the chosen threat and the outcome of an action */                      \
    X(ThreatName, "ThreatName")                                                                 \
    X(ThreatLevel, "ThreatLevel")                                                               \
    X(ThreatType, "ThreatType")                                                                 \
    X(ThreatDescription, "ThreatDescription")                                                   \
    X(ThreatLocation, "ThreatLocation") /* the found item chosen in the grid, whole */          \
    X(ThreatRecommendedAction, "ThreatRecommendedAction")                                       \
    X(resultmsg, "resultmsg")                                                                   \
    X(RootResultmsg, "_root.resultmsg")                                                         \
    /* a popup, and the results' message on the main movie */                                   \
    X(title, "title")                                                                           \
    X(message, "message")                                                                       \
    X(Left, "Left")                                                                             \
    X(Middle, "Middle")                                                                         \
    X(Right, "Right")                                                                           \
    X(Default, "Default") /* a message box's default button by its caption; none: its own */   \
    X(waiting, "waiting")                                                                       \
    /* the alerts page; a Names... variable is a base followed by the row's number */           \
    X(RefreshAlerts, "RefreshAlerts")                                                           \
    X(NumberOfAllowedItems, "NumberOfAllowedItems")                                             \
    X(NamesOfAllowedItems, "NamesOfAllowedItems")                                               \
    X(NumberOfBlockedItems, "NumberOfBlockedItems")                                             \
    X(NamesOfBlockedItems, "NamesOfBlockedItems")                                               \
    /* the settings page: scanning */                                                           \
    X(ScanningType, "ScanningType")                                                             \
    X(QuickScanCheck, "QuickScanCheck")                                                         \
    X(CustomScanCheck, "CustomScanCheck")                                                       \
    X(DeepScanCheck, "DeepScanCheck")                                                           \
    X(SM, "SM")                                                                                 \
    X(SR, "SR")                                                                                 \
    X(SC, "SC")                                                                                 \
    X(SAUA, "SAUA")                                                                             \
    X(SDMPWS, "SDMPWS")                                                                         \
    X(DSSRF, "DSSRF")                                                                           \
    X(Advanced_S, "Advanced_S")                                                                 \
    /* the settings page: general, with the languages (LanguageLabel followed by a number) */   \
    X(SPPH, "SPPH")                                                                             \
    X(ASLF, "ASLF")                                                                             \
    X(AMSTWS, "AMSTWS")                                                                         \
    X(SM1, "SM1")                                                                               \
    X(SMFAF, "SMFAF")                                                                           \
    X(QuarantinedPath, "QuarantinedPath")                                                       \
    X(LogFilesPath, "LogFilesPath")                                                             \
    X(NoSupportedLanguage, "NoSupportedLanguage")                                               \
    X(LanguageLabel, "LanguageLabel")                                                           \
    X(LastSelectedLang, "LastSelectedLang")                                                     \
    X(strLanguage, "strLanguage")                                                               \
    /* the settings page: shields */                                                            \
    X(ESS, "ESS")                                                                               \
    X(EMAMPS, "EMAMPS")                                                                         \
    X(HS, "HS")                                                                                 \
    X(LSPS, "LSPS")                                                                             \
    X(SS, "SS")                                                                                 \
    X(EBHS, "EBHS")                                                                             \
    X(EIEFS, "EIEFS")                                                                           \
    X(AXI, "AXI")                                                                               \
    X(IETS, "IETS")                                                                             \
    X(BHOSH, "BHOSH")                                                                           \
    /* the settings page: live update */                                                        \
    X(MUD, "MUD")                                                                               \
    X(UAPS, "UAPS")                                                                             \
    X(TTLU, "TTLU")                                                                             \
    X(CurrentHour_LU, "CurrentHour_LU")                                                         \
    X(CurrentMinute_LU, "CurrentMinute_LU")                                                     \
    X(CurrentAm_LU, "CurrentAm_LU")                                                             \
    X(CurrentPm_LU, "CurrentPm_LU")                                                             \
    /* the settings page: the schedule */                                                       \
    X(TypeOfSchedule, "TypeOfSchedule")                                                         \
    X(noneBtn, "noneBtn")                                                                       \
    X(dailyBtn, "dailyBtn")                                                                     \
    X(weeklyBtn, "weeklyBtn")                                                                   \
    X(monthlyBtn, "monthlyBtn")                                                                 \
    X(currentD, "currentD")                                                                     \
    X(CurrentDayNumber, "CurrentDayNumber")                                                     \
    X(CurrentDayName, "CurrentDayName")                                                         \
    X(CurrentHour, "CurrentHour")                                                               \
    X(CurrentMinute, "CurrentMinute")                                                           \
    X(CurrentAm, "CurrentAm")                                                                   \
    X(CurrentPm, "CurrentPm")                                                                   \
    /* the settings page: quarantined and ignored items, by number */                           \
    X(NumberOfQuarantinedItems, "NumberOfQuarantinedItems")                                     \
    X(NamesOfQuarantinedItems, "NamesOfQuarantinedItems")                                       \
    X(NumberOfIgnoredItems, "NumberOfIgnoredItems")                                             \
    X(NamesOfIgnoredItems, "NamesOfIgnoredItems")                                               \
    X(IgnoredItemsLevel, "IgnoredItemsLevel")                                                   \
    /* the tools page: the manager shown and its entries, by number */                          \
    X(ToolsManager, "ToolsManager")                                                             \
    X(NumberOfToolItems, "NumberOfToolItems")                                                   \
    X(NamesOfToolItems, "NamesOfToolItems")                                                     \
    X(ToolItemsDetails, "ToolItemsDetails")                                                     \
    X(UpdateTollsList, "UpdateTollsList")                                                       \
    X(selectMeTools, "selectMeTools")                                                           \
    /* the privacy page, by group: a box is <name>_B, usable unless <name>_E is "0"; browser */ \
    X(autoUpdate_B, "autoUpdate_B")                                                             \
    X(integratWin_B, "integratWin_B")                                                           \
    X(autoSuggest_B, "autoSuggest_B")                                                           \
    X(maxConn_B, "maxConn_B")                                                                   \
    X(scheduledUpdate_B, "scheduledUpdate_B")                                                   \
    X(TFiles_B, "TFiles_B")                                                                     \
    X(ALogging_B, "ALogging_B")                                                                 \
    X(ALogging_E, "ALogging_E")                                                                 \
    /* the privacy page: services */                                                            \
    X(errServ_B, "errServ_B")                                                                   \
    X(timeServ_B, "timeServ_B")                                                                 \
    X(schedulerServ_B, "schedulerServ_B")                                                       \
    X(updateServ_B, "updateServ_B")                                                             \
    X(messServ_B, "messServ_B")                                                                 \
    X(upunServ_B, "upunServ_B")                                                                 \
    X(FCSharing_B, "FCSharing_B")                                                               \
    X(RRServ_B, "RRServ_B")                                                                     \
    /* the privacy page: messenger */                                                           \
    X(noact_B, "noact_B")                                                                       \
    X(noact_E, "noact_E")                                                                       \
    X(autoStart_B, "autoStart_B")                                                               \
    X(autoStart_E, "autoStart_E")                                                               \
    X(uninstall_B, "uninstall_B")                                                               \
    X(uninstall_E, "uninstall_E")                                                               \
    X(msnInfo, "msnInfo")                                                                       \
    /* the privacy page: media player */                                                        \
    X(onceDay_B, "onceDay_B")                                                                   \
    X(onceWeek_B, "onceWeek_B")                                                                 \
    X(oncemonth_B, "oncemonth_B")                                                               \
    X(codecs_B, "codecs_B")                                                                     \
    X(uniquelyID_B, "uniquelyID_B")                                                             \
    X(acquireLic_B, "acquireLic_B")                                                             \
    /* the privacy page: error reporting */                                                     \
    X(disErrReport_B, "disErrReport_B")                                                         \
    X(notifyReport_B, "notifyReport_B")                                                         \
    X(enErrReport_B, "enErrReport_B")                                                           \
    /* the privacy page: miscellaneous */                                                       \
    X(shutDown_B, "shutDown_B")                                                                 \
    X(limitBandWith_B, "limitBandWith_B")                                                       \
    X(limitBandWith_E, "limitBandWith_E")                                                       \
    X(TOffRemote_B, "TOffRemote_B")                                                             \
    X(regDone_B, "regDone_B")                                                                   \
    X(msnOLook_B, "msnOLook_B")                                                                 \
    X(outlookInfo, "outlookInfo")                                                               \
    X(officeXp_B, "officeXp_B")                                                                 \
    X(synchronizeNet_B, "synchronizeNet_B")                                                     \
    X(fastShutDown_B, "fastShutDown_B")

// X(name in code, the clip's path below the movie's root), for the program's frames and plays.
#define VANTRELL_MOVIE_CLIPS(X)                                                           \
    /* the main movie: pages by frame, scan button, scan page, message after an action */ \
    X(LargForm, "largForm")                                                               \
    X(SmallForm, "smallForm")                                                             \
    X(MainScanButton, "smallForm.MainScanButton")                                         \
    X(StartForm, "contents_mc.start_form_mc")                                             \
    X(AfterScan, "afterscan_mc")                                                          \
    /* the scan movie: its phase and the icon of each place that has findings */          \
    X(ScanningMovie, "contents_mc.start_form_mc.scan_now_mc.ScanningMovie")               \
    X(SpyIconMemory, "contents_mc.start_form_mc.scan_now_mc.spyIconMemory")               \
    X(SpyIconRegistry, "contents_mc.start_form_mc.scan_now_mc.spyIconRegistry")           \
    X(SpyIconFilesFolders, "contents_mc.start_form_mc.scan_now_mc.spyIconFilesFolders")   \
    /* a popup: its layout, sign and buttons */                                           \
    X(Msg, "msg")                                                                         \
    X(Sign, "sign")                                                                       \
    X(NumberOfButtons, "NumberOfButtons")

namespace command {
// Turns one command entry into a char array constant named after its first argument and holding
// the movie's text, so X(Start, "IDC_FS_Start") becomes command::Start with "IDC_FS_Start". Being
// inline constexpr, the array has one shared definition however many files include this header.
// The semicolon sits inside the helper, so the list entries need no separators between them.
#define VANTRELL_COMMAND_CONSTANT(name, text) inline constexpr char name[] = text;
// The expansion: one constant per X line of VANTRELL_MOVIE_COMMANDS. A name used twice in the list
// would be a redefinition in this namespace and fail to compile, so the command names are unique.
VANTRELL_MOVIE_COMMANDS(VANTRELL_COMMAND_CONSTANT)
#undef VANTRELL_COMMAND_CONSTANT
}  // namespace command

namespace frame {
// Frames become int constants, so X(HomeFromScan, 40) yields frame::HomeFromScan == 40. Names may
// repeat across namespaces (frame::Home next to page::Home, frame::Scan next to command::Scan)
// because each kind has its own namespace.
#define VANTRELL_FRAME_CONSTANT(name, number) inline constexpr int name = number;
// Frame numbers need not be unique: Home and RootPages are both 0, and AlertsFrom and
// StartFormResults are both 80. The list's own notes place these on different clips (LargForm, the
// root, StartForm), so equal numbers do not clash.
VANTRELL_MOVIE_FRAMES(VANTRELL_FRAME_CONSTANT)
#undef VANTRELL_FRAME_CONSTANT
}  // namespace frame

namespace page {
// Pages become char arrays holding the name the main movie reports in its `page`; here each text
// equals its code name, e.g. page::Settings holds "Settings".
#define VANTRELL_PAGE_CONSTANT(name, text) inline constexpr char name[] = text;
// One constant per page entry. As with commands, a repeated name would fail to compile here.
VANTRELL_MOVIE_PAGES(VANTRELL_PAGE_CONSTANT)
#undef VANTRELL_PAGE_CONSTANT
}  // namespace page

// What the program hands the player: the root clip's path, then the movie's name.
namespace variable {
// The two adjacent string literals are joined at compile time, so X(Version, "Version") yields
// variable::Version holding "_root.Version". This only compiles when the second argument is a
// string literal; a pointer or a std::string there would not join.
#define VANTRELL_VARIABLE_CONSTANT(name, text) inline constexpr char name[] = "_root." text;
// One prefixed constant per entry of VANTRELL_MOVIE_VARIABLES. Names are unique here too, or the
// expansion fails.
VANTRELL_MOVIE_VARIABLES(VANTRELL_VARIABLE_CONSTANT)
#undef VANTRELL_VARIABLE_CONSTANT
}  // namespace variable

namespace clip {
// Clips get the same compile-time prefix in front of their dotted path below the root, so
// X(MainScanButton, "smallForm.MainScanButton") becomes "_root.smallForm.MainScanButton". Deeper
// paths work the same way, each dot naming a child clip.
#define VANTRELL_CLIP_CONSTANT(name, path) inline constexpr char name[] = "_root." path;
// One prefixed clip path per entry of VANTRELL_MOVIE_CLIPS.
VANTRELL_MOVIE_CLIPS(VANTRELL_CLIP_CONSTANT)
#undef VANTRELL_CLIP_CONSTANT
}  // namespace clip

// The same, by name, for the movies.
struct NamedCommand {
    // The code name as text, made by the preprocessor from the first X argument, so it always
    // matches the constant's identifier.
    const char* name;
    // The value exactly as written in the list. For kVariables and kClips that means without the
    // "_root." the namespace constants carry.
    const char* text;
};
// The frame table's row type. It differs from NamedCommand only because frames are numbers, not
// texts.
struct NamedFrame {
    // The stringized code name, the same identifier as in namespace frame.
    const char* name;
    // The frame number as written in VANTRELL_MOVIE_FRAMES; equal numbers may appear on several
    // rows.
    int number;
};
// The # operator turns the first argument into a string literal, so X(Drag, "IDC_FS_Drag") becomes
// {"Drag", "IDC_FS_Drag"}. The comma after each row is legal even after the last one in a braced
// initializer, so no entry needs special handling.
#define VANTRELL_COMMAND_ENTRY(name, text) {#name, text},
// The array's size is taken from the number of X lines, and the rows keep the list's order.
// Finding a row by name or by text means scanning it.
inline constexpr NamedCommand kCommands[] = {VANTRELL_MOVIE_COMMANDS(VANTRELL_COMMAND_ENTRY)};
#undef VANTRELL_COMMAND_ENTRY
// Same stringizing for frames: X(Results, 60) becomes {"Results", 60}.
#define VANTRELL_FRAME_ENTRY(name, number) {#name, number},
// Rows follow the list's order, so rows with equal numbers stay apart under their own names.
inline constexpr NamedFrame kFrames[] = {VANTRELL_MOVIE_FRAMES(VANTRELL_FRAME_ENTRY)};
#undef VANTRELL_FRAME_ENTRY
// Pages are name and text pairs like commands, so they reuse NamedCommand as their row type.
#define VANTRELL_PAGE_ENTRY(name, text) {#name, text},
// For pages, name and text are identical in every row of the list, e.g. {"Alerts", "Alerts"}.
inline constexpr NamedCommand kPages[] = {VANTRELL_MOVIE_PAGES(VANTRELL_PAGE_ENTRY)};
#undef VANTRELL_PAGE_ENTRY
// The movies' own names, without the root clip's path.
#define VANTRELL_VARIABLE_ENTRY(name, text) {#name, text},
// Made from the same list as namespace variable, so each row corresponds to the constant of the
// same name. The row {"Version", "Version"} pairs with variable::Version, which holds
// "_root.Version".
inline constexpr NamedCommand kVariables[] = {VANTRELL_MOVIE_VARIABLES(VANTRELL_VARIABLE_ENTRY)};
#undef VANTRELL_VARIABLE_ENTRY
// Clips' table rows pair the code name with the bare path. Case may differ between them, as in
// {"LargForm", "largForm"}.
#define VANTRELL_CLIP_ENTRY(name, path) {#name, path},
// Each row corresponds to the clip constant of the same name, which holds the same path after
// "_root.", e.g. clip::LargForm holds "_root.largForm".
inline constexpr NamedCommand kClips[] = {VANTRELL_MOVIE_CLIPS(VANTRELL_CLIP_ENTRY)};
#undef VANTRELL_CLIP_ENTRY

}  // namespace vantrell::shell::movie
