#pragma once
// What the program and its movies agree on: the commands the movies send (fscommand), the
// frames of the main movie's clips and the names of the pages the main movie reports. Written
// here alone; the movies read the same names from the context property `contract`
// (program/app/QtMovieContract.h). Where the results grid lies
// the movie says itself (its `gridSlot`).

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

// X(name in code and in `contract.frame`, the frame of "_root.largForm")
#define VANTRELL_MOVIE_FRAMES(X)                                                          \
    X(Home, 0)                                                                            \
    X(HomeFromResults, 10) /* the fade in of the home page after the results */          \
    X(HomeFromScan, 40)    /* the fade in of the home page after a scan */               \
    X(Results, 60)                                                                        \
    X(ScanFrom, 70) /* the first frame that shows the scan page */                       \
    X(Scan, 75)                                                                           \
    X(AlertsFrom, 80) /* the first frame that shows the alerts page */                   \
    X(ManageAlerts, 88)                                                                   \
    X(Alerts, 94)                                                                         \
    X(Settings, 100)                                                                      \
    X(Tools, 110)                                                                         \
    X(Privacy, 115)                                                                       \
    X(About, 118)                                                                         \
    /* the frames of "_root": the settings show on 1 */                                   \
    X(RootPages, 0)                                                                       \
    X(RootSettings, 1)                                                                    \
    /* "_root.contents_mc.start_form_mc" on 80 hands the scan's findings to the results */ \
    X(StartFormResults, 80)                                                               \
    /* "_root.smallForm.MainScanButton" settled */                                         \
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

namespace command {
#define VANTRELL_COMMAND_CONSTANT(name, text) inline constexpr char name[] = text;
VANTRELL_MOVIE_COMMANDS(VANTRELL_COMMAND_CONSTANT)
#undef VANTRELL_COMMAND_CONSTANT
}  // namespace command

namespace frame {
#define VANTRELL_FRAME_CONSTANT(name, number) inline constexpr int name = number;
VANTRELL_MOVIE_FRAMES(VANTRELL_FRAME_CONSTANT)
#undef VANTRELL_FRAME_CONSTANT
}  // namespace frame

namespace page {
#define VANTRELL_PAGE_CONSTANT(name, text) inline constexpr char name[] = text;
VANTRELL_MOVIE_PAGES(VANTRELL_PAGE_CONSTANT)
#undef VANTRELL_PAGE_CONSTANT
}  // namespace page

// The same, by name, for the movies.
struct NamedCommand {
    const char* name;
    const char* text;
};
struct NamedFrame {
    const char* name;
    int number;
};
#define VANTRELL_COMMAND_ENTRY(name, text) {#name, text},
inline constexpr NamedCommand kCommands[] = {VANTRELL_MOVIE_COMMANDS(VANTRELL_COMMAND_ENTRY)};
#undef VANTRELL_COMMAND_ENTRY
#define VANTRELL_FRAME_ENTRY(name, number) {#name, number},
inline constexpr NamedFrame kFrames[] = {VANTRELL_MOVIE_FRAMES(VANTRELL_FRAME_ENTRY)};
#undef VANTRELL_FRAME_ENTRY
#define VANTRELL_PAGE_ENTRY(name, text) {#name, text},
inline constexpr NamedCommand kPages[] = {VANTRELL_MOVIE_PAGES(VANTRELL_PAGE_ENTRY)};
#undef VANTRELL_PAGE_ENTRY

}  // namespace vantrell::shell::movie
