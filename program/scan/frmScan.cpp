/*
 * Runs the scan page: a Sink turns each engine event into a call on frmScan, each in its own error
 * trap, and frmScan writes counters, titles and clip frames into the scan movie. ParseFSCommand is
 * the entry point: a scan command checks the flags, confirms the engine exists, shows the panel
 * and runs StartScan, which resets state, runs the engine until it returns and shows the outcome.
 * Abort either stops a running scan or, once the scan is over, ends the page through EndPage,
 * which hands findings to a temporary frmResults or goes home. The flags insideStartScan_, ending_
 * and ScanFront::bScanning together decide which commands are refused.
 */
#include "program/scan/frmScan.h"

#include <ctime>

#include "common/ErrorTrap.h"
#include "common/LogText.h"
#include "common/modFileFolder.h"
#include "os/files/FileSystemObject.h"
#include "program/scan/ScanOptions.h"
#include "program/scan/ScanTexts.h"
#include "program/scan/frmResults.h"
#include "program/modules/modMain.h"
#include "program/shell/MovieContract.h"

namespace vantrell::scan {

namespace variable = shell::movie::variable;
namespace clip = shell::movie::clip;

namespace {

// Used as the panel title and as the message caption after an engine failure or an error event.
constexpr const char* kScanErrorTitle = "Scan Error";

// "mmmm dd,yyyy@h:mm:ss AM".
std::string LastScanText() {
    // The array is indexed from zero while wMonth runs 1 to 12: (wMonth + 11) % 12 maps 1 to 0
    // (January) and 12 to 11 (December).
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    win::SYSTEMTIME t;
    win::GetLocalTime(&t);
    char text[64];
    // Noon and midnight show as 12: wHour 0 gives 12 AM, 12 gives 12 PM, 13 gives 1 PM.
    const int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    // snprintf stops at the buffer size rather than write past it.
    std::snprintf(text, sizeof text, "%s %02u,%04u@%d:%02u:%02u %s", months[(t.wMonth + 11) % 12], t.wDay, t.wYear,
                  hour12, t.wMinute, t.wSecond, t.wHour < 12 ? "AM" : "PM");
    return text;
}

}  // namespace

// Hands the engine's events to the page.
class frmScan::Sink final : public engine_client::ScanEvents {
public:
    // Holds the page by reference, so the page must outlive the engine's use of this sink.
    explicit Sink(frmScan& page) : page_(page) {}
    void InitializeScanning(const std::string& s) override {
        // Each handler runs at once inside Run, so the lambdas' reference captures are still valid
        // when they run.
        Run([&] { page_.InitializeScanning(s); });
    }
    void StartScanningMemory() override {
        Run([&] { page_.StartScanningPhase(1, page_.host_.Lang().GetLangMessage(LangText::ScanningMemory)); });
    }
    void StartScanningRegistry() override {
        Run([&] { page_.StartScanningPhase(2, page_.host_.Lang().GetLangMessage(LangText::ScanningRegistry)); });
    }
    void StartScanningFilesFolders() override {
        Run([&] { page_.StartScanningPhase(3, page_.host_.Lang().GetLangMessage(LangText::ScanningFilesFolders)); });
    }
    void StartScanningCookies() override {
        // Cookies share the files and folders frame of the scan movie, and below, that phase's
        // counters and icon.
        Run([&] { page_.StartScanningPhase(3, page_.host_.Lang().GetLangMessage(LangText::ScanningCookies)); });
    }
    void CurrentScannedProcess(const std::string& s) override {
        Run([&] { page_.CurrentScanned(page_.iScannedMemProcess, variable::SMP, s); });
    }
    void CurrentScannedRegItem(const std::string& s) override {
        Run([&] { page_.CurrentScanned(page_.iScannedRegItems, variable::SRI, s); });
    }
    void CurrentScannedFileFolder(const std::string& s) override {
        Run([&] { page_.CurrentScanned(page_.iScannedFilesFolders, variable::SFF, s); });
    }
    void CurrentScannedCookie(const std::string& s) override {
        // A scanned cookie is counted as a scanned file or folder and shown through the same movie
        // variable.
        Run([&] { page_.CurrentScanned(page_.iScannedFilesFolders, variable::SFF, s); });
    }
    void SpyProcessFound() override {
        Run([&] { page_.SpyFound(page_.iInfectedMemProcess, variable::IMP, clip::SpyIconMemory); });
    }
    void SpyRegItemFound() override {
        Run([&] { page_.SpyFound(page_.iInfectedRegItems, variable::IRI, clip::SpyIconRegistry); });
    }
    void SpyFileFolderFound() override {
        Run([&] { page_.SpyFound(page_.iInfectedFilesFolders, variable::IFF, clip::SpyIconFilesFolders); });
    }
    void SpyCookieFound() override {
        Run([&] { page_.SpyFound(page_.iInfectedFilesFolders, variable::IFF, clip::SpyIconFilesFolders); });
    }
    void ScanFinished() override {
        Run([&] { page_.ScanFinished(); });
    }
    void ScanError(const win::ErrorInfo* e, const std::string& extra) override {
        Run([&] { page_.ScanError(e, extra); });
    }

private:
    // An event handler's failure is the page's; the scan goes on.
    template <class F>
    void Run(F&& f) {
        // A trap per event, so an exception from one handler stops here instead of unwinding into
        // the engine's code.
        ErrorTrap("ScanEng event").step(std::forward<F>(f));
    }
    frmScan& page_;
};

// The sink is built before any engine, because InitScanEngine hands it to the Scanner by
// reference.
frmScan::frmScan(ScanFront& front, shell::PageHost& host)
    : front_(front), host_(host), sink_(std::make_unique<Sink>(*this)) {}

// Runs Unload so the engine is detached and released before the sink it refers to is destroyed.
frmScan::~frmScan() { Unload(); }

void frmScan::Load() {
    // The main movie shows the scan page however the page was reached (the menu, a timer, a
    // second start).
    ErrorTrap("Form_Load").step([&] {
        player::MoviePlayer& flash = host_.Window().Flash();
        // Off the settings frame too: a scan started from the tray or a second start while the
        // settings showed would leave the navigation there.
        flash.TGotoFrame("_root", shell::movie::frame::RootPages);
        // The large form only moves when it is not already on the scan frame, so a page already
        // showing it is left as it is.
        flash.TGotoFrame(clip::StartForm, 0);
        if (flash.TCurrentFrame(clip::LargForm) != shell::movie::frame::Scan)
            flash.TGotoFrame(clip::LargForm, shell::movie::frame::Scan);
    });
    InitScanEngine();
}

void frmScan::InitScanEngine() {
    ErrorTrap trap("InitScanEngine");
    // If construction fails the trap takes the error and ScanEng is not assigned; EngineReady then
    // tells the user when a scan is asked for.
    trap.step([&] { ScanEng = std::make_shared<engine_client::Scanner>(*sink_); });
}

void frmScan::Unload() {
    // Detach comes before reset; a StartScan still running holds its own copy of the pointer, so
    // the Scanner lives until that call returns.
    if (ScanEng) ScanEng->Detach();
    ScanEng.reset();
}

void frmScan::ParseFSCommand(const std::string& sCommand, const std::string& sArg) {
    ErrorTrap trap("ParseFSCommand");
    // The extra text names the command, escaped and cut to kLoggedTextMax, so a failure report
    // shows which command failed.
    trap.SetExtra(host_.Lang().GetLangMessage(LangText::FlashCommandError) + EscapeControlCharacters(sCommand, kLoggedTextMax) +
                  "]");
    trap.step([&] {
        // -1 means the command is not a scan start; 0, 1 and 2 are the modes StartScan takes.
        long mode = -1;
        if (sCommand == shell::movie::command::ScanQuick) mode = 0;
        else if (sCommand == shell::movie::command::ScanDeep) mode = 1;
        else if (sCommand == shell::movie::command::CustomScan) mode = 2;
        // Checked before everything else, Abort included: while EndPage runs, every command that
        // slips in through a modal notice is refused.
        if (ending_) {
            host_.Log("The scan page is ending; the command is refused: " +
                      EscapeControlCharacters(sCommand, kLoggedTextMax));
            return;
        }
        if (mode >= 0) {
            // insideStartScan_ also covers the time after the engine returned, while the outcome
            // or a failure message is shown and bScanning is already false.
            if (insideStartScan_ || front_.bScanning) {
                host_.Log("A scan command arrived while a scan runs; it is refused: " +
                          EscapeControlCharacters(sCommand, kLoggedTextMax));
                return;
            }
            // The custom flags are parsed into a throwaway record first, so a refused list leaves
            // the settings and the scan state as they are; StartScan parses them again into the
            // real settings.
            ProgramSettingsRecord check;
            if (mode == 2 && !ParseCustomFlags(sArg, check)) {
                host_.Log("The custom scan's flag list is refused: [" + EscapeControlCharacters(sArg, kLoggedTextMax) + "]");
                return;
            }
            // The engine is checked before the panel is shown, so a missing engine leaves the page
            // as it was apart from the message.
            if (!EngineReady()) return;
            ShowScanPanel(true);
            StartScan(mode, mode == 2 ? sArg : "");
        } else if (sCommand == shell::movie::command::Scan) {
            // Findings the user left on the results page come back with it; a new scan gives
            // them up.
            if (!insideStartScan_ && !front_.bScanning && !front_.Infected.empty() && front_.Grid.Bound())
                ShowWaitingResults();
        } else if (sCommand == shell::movie::command::Abort) {
            // During StartScan only the engine is stopped (through StopScan while the scan still
            // runs, so bAborted is set); during a scan outside StartScan the scan is stopped; with
            // no scan, Abort is the panel's Proceed button and ends the page.
            if (insideStartScan_) {
                // Inside StartScan the engine is only asked to stop; the page ends after it returned.
                if (front_.bScanning) StopScan();
                else if (ScanEng) ScanEng->StopScan();
            } else if (front_.bScanning) {
                StopScan();
            } else {
                EndPage();
            }
        }
    });
}

// Puts the page and the shared ScanFront into the scanning state, drops the previous findings and
// their grid, and zeroes both the counters and the movie variables that show them.
void frmScan::ResetScanCounters() {
    shell::PageHost& main = host_;
    bAborted = false;
    finished_ = false;
    front_.bScanning = true;
    front_.Infected.clear();
    front_.Grid.Unbind();
    iScannedFilesFolders = iScannedRegItems = iScannedMemProcess = 0;
    iInfectedFilesFolders = iInfectedRegItems = iInfectedMemProcess = 0;
    for (const char* var : {variable::IFF, variable::IMP, variable::IRI, variable::SFF, variable::SMP, variable::SRI})
        main.SetScanVar(var, "0");
    main.SetScanVar(variable::AbortScan, host_.Lang().GetLangMessage(LangText::Abort));
    main.SetScanVar(variable::filesPath, "");
    currentItem_.clear();
    pending_ = false;
    ProgramSettingsRecord& s = main.Settings().ProgramSettings();
    // NumberOfScans stops at 32767, the 16-bit counters' limit, instead of wrapping.
    if (s.NumberOfScans < 32767) ++s.NumberOfScans;
    s.LastSystemScan = LastScanText();
}

void frmScan::StartScan(long rMode, const std::string& sArgs) {
    shell::PageHost& main = host_;
    ProgramSettingsRecord& settings = main.Settings().ProgramSettings();
    // The list was checked before anything was reset; a refused list changes nothing.
    if (rMode == 2 && !ParseCustomFlags(sArgs, settings)) return;
    // The reset follows the parse, so bScanning turns true only for a scan that will run.
    ResetScanCounters();
    settings.ScanMode = rMode;
    ADODB::RecordsetPtr results;
    // Until the outcome is shown (a failure's message lets commands in), no other scan starts.
    insideStartScan_ = true;
    // Leave clears insideStartScan_ on every exit, the rethrow below included.
    struct Leave {
        bool& inside;
        ~Leave() { inside = false; }
    } leave{insideStartScan_};
    // However the engine ends, the page does not stay in the scanning state; a failure still
    // reaches the command's error trap.
    try {
        RunEngineScan(rMode, results);
    } catch (...) {
        // vRecordSet is stored on both paths, so it never keeps a previous scan's recordset; here
        // it is empty unless the engine returned one.
        front_.vRecordSet = results;
        ScanFailed(CurrentError(std::current_exception()));
        throw;
    }
    front_.vRecordSet = results;
    // No recordset from the engine ends the scan with the no-definitions title: the panel shows
    // Proceed and the scanning movie returns to frame 0.
    if (!results) {
        front_.bScanning = false;
        main.SetScanVar(variable::AbortScan, host_.Lang().GetLangMessage(LangText::Proceed));
        main.SetScanVar(variable::ScanNowTitle, host_.Lang().GetLangMessage(LangText::ScanAbortedNoDefinitions));
        main.SetScanVar(variable::filesPath, "");
        main.Window().Flash2().TGotoFrame(clip::ScanningMovie, 0);
    } else if (!finished_) {
        ScanFinished();
    }
}

void frmScan::RunEngineScan(long rMode, ADODB::RecordsetPtr& results) {
    ProgramSettingsRecord& settings = host_.Settings().ProgramSettings();
    // A missing engine is raised here, and StartScan's catch turns it into ScanFailed.
    if (!ScanEng) win::Raise(win::vbErrObjectVariableNotSet, "Vantrell", "Object variable or With block variable not set");
    engine_client::ScanProperties properties = ModeOptions(rMode, settings, modFileFolder::GetWindowsFolder());
    // The database folder is the program folder with a trailing backslash.
    properties.SetDBParentFolder = modMain::AppPath() + "\\";
    front_.bSuspendedThreads = properties.IsSuspendMemPro;
    ScanEng->SetProperties(properties);
    // A failure to save only goes to this trap; the scan still starts.
    ErrorTrap("StartScan").step([&] { host_.Settings().SaveSettings(); });
    std::shared_ptr<engine_client::Scanner> engine = ScanEng;  // the page may be unloaded meanwhile
    // Returns when the scan is over; meanwhile the events arrive through the sink, and
    // front_.Infected is the list handed to the engine.
    results = engine->StartScan(front_.Infected);
}

void frmScan::ScanFailed(const win::RuntimeError& error) {
    shell::PageHost& main = host_;
    // bScanning ends before the trapped steps, so even when the movie calls fail the page takes
    // the next command.
    front_.bScanning = false;
    ErrorTrap trap("StartScan");
    trap.step([&] {
        // The forced flush shows the last counts reached before the failure.
        Flush(true);
        main.SetScanVar(variable::AbortScan, host_.Lang().GetLangMessage(LangText::Proceed));
        main.SetScanVar(variable::ScanNowTitle, kScanErrorTitle);
        main.SetScanVar(variable::filesPath, "");
        main.Window().Flash2().TGotoFrame(clip::ScanningMovie, 0);
    });
    // A separate step, so the user still sees the message when the movie updates above failed.
    trap.step([&] { main.ShowMessage(1, 0, error.Description, kScanErrorTitle, "", "OK", ""); });
}

bool frmScan::EngineReady() {
    if (ScanEng) return true;
    // The engine could not be made: the user is told, and the page stays usable.
    host_.ShowMessage(1, 0, host_.Lang().GetLangMessage(ScanText::EngineMissing), kScanErrorTitle, "", "OK", "");
    return false;
}

// bAborted makes ScanFinished show the aborted title instead of the finished one.
void frmScan::StopScan() {
    bAborted = true;
    front_.bScanning = false;
    if (ScanEng) ScanEng->StopScan();
}

void frmScan::Flush(bool bForce) {
    // Only pending changes are written, and without bForce at most every 50 ms: items at 20 and 60
    // ms after a flush are written together at 60 ms, while a forced flush writes at once.
    if (!pending_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!bForce && now - lastFlush_ < std::chrono::milliseconds(50)) return;
    lastFlush_ = now;
    pending_ = false;
    shell::PageHost& main = host_;
    main.SetScanVar(variable::SMP, std::to_string(iScannedMemProcess));
    main.SetScanVar(variable::SRI, std::to_string(iScannedRegItems));
    main.SetScanVar(variable::SFF, std::to_string(iScannedFilesFolders));
    main.SetScanVar(variable::filesPath, currentItem_);
}

void frmScan::InitializeScanning(const std::string& sTitle) {
    shell::PageHost& main = host_;
    // Abort is enabled ("0") while the engine initializes; each phase disables it ("1").
    main.SetScanVar(variable::DisableAbort, "0");
    // Frame 4 is the initializing frame; the phases use 1 to 3 and the end of a scan uses 0.
    main.Window().Flash2().TGotoFrame(clip::ScanningMovie, 4);
    main.SetScanVar(variable::ScanNowTitle, sTitle);
}

void frmScan::StartScanningPhase(int iFrame, const std::string& sTitle) {
    // The forced flush shows the previous phase's last item and counts before the title changes.
    Flush(true);
    shell::PageHost& main = host_;
    main.SetScanVar(variable::DisableAbort, "1");
    main.Window().Flash2().TGotoFrame(clip::ScanningMovie, iFrame);
    main.SetScanVar(variable::ScanNowTitle, sTitle);
}

// The variable name is not used: Flush writes all three scanned counters together.
void frmScan::CurrentScanned(long& counter, const char*, const std::string& sItem) {
    ++counter;
    currentItem_ = sItem;
    pending_ = true;
    Flush(false);
}

// Found items skip the 50 ms throttle: the counter and the icon's frame 1 reach the movie at once.
void frmScan::SpyFound(long& counter, const char* sVar, const char* sIcon) {
    ++counter;
    shell::PageHost& main = host_;
    main.SetScanVar(sVar, std::to_string(counter));
    main.Window().Flash2().TGotoFrame(sIcon, 1);
}

void frmScan::ScanFinished() {
    // finished_ tells StartScan the event came, so it does not finish a second time.
    finished_ = true;
    Flush(true);
    shell::PageHost& main = host_;
    front_.bScanning = false;
    main.SetScanVar(variable::AbortScan, host_.Lang().GetLangMessage(LangText::Proceed));
    main.SetScanVar(variable::ScanNowTitle,
                    host_.Lang().GetLangMessage(bAborted ? LangText::ScanAborted : LangText::ScanFinished));
    main.Window().Flash2().TGotoFrame(clip::ScanningMovie, 0);
    main.SetScanVar(variable::filesPath, "");
}

void frmScan::ScanError(const win::ErrorInfo* e, const std::string& sExtra) {
    // A null error info leaves only the extra text after the line break.
    const std::string desc = e ? e->Description : "";
    host_.ShowMessage(1, 0, desc + "\r\n" + sExtra, kScanErrorTitle, "", "OK", "");
}

void frmScan::EndPage() {
    // ending_ makes ParseFSCommand and Busy refuse commands until this returns; Ended clears it on
    // every exit, an exception included.
    ending_ = true;
    struct Ended {
        bool& flag;
        ~Ended() { flag = false; }
    } ended{ending_};
    shell::PageHost& main = host_;
    // The finished scan stays up behind what the results tell first (threats ignored before),
    // and goes once they have been answered.
    const auto closePanel = [&] {
        ShowScanPanel(false);
        main.SetScanVar(variable::ScanNowTitle, "");
        for (const char* icon : {clip::SpyIconFilesFolders, clip::SpyIconMemory, clip::SpyIconRegistry})
            main.Window().Flash2().TGotoFrame(icon, 0);
    };
    // Any infected counter above zero sends the findings through a temporary frmResults; when
    // FillList shows nothing, for instance because every threat is on the ignore list, control
    // falls through to GoHome.
    if (iInfectedFilesFolders > 0 || iInfectedRegItems > 0 || iInfectedMemProcess > 0) {
        frmResults results(front_, host_);
        const bool shown = results.FillList(front_.Infected, false);
        closePanel();
        if (shown) {
            MovieToResults();
            // The description of the first threat the grid shows.
            for (const grid::GridRow& row : front_.Grid.Rows()) {
                // Hidden rows are skipped; the first visible row's name and ID become the current
                // threat and its description is asked for; with no visible row nothing is
                // selected.
                if (row.Hidden) continue;
                front_.sCurrentThreat = row.Threat_Name;
                front_.lCurrentThreat = row.ID;
                main.PageCommand(shell::movie::command::ThreatDescription, row.Threat_Name);
                break;
            }
            return;
        }
    } else {
        closePanel();
        // With no findings the stored findings file is deleted, its failure trapped; this is the
        // only path here that deletes it.
        ErrorTrap("ParseFSCommand").step([&] {
            win::FileSystemObject fso;
            const std::string file = modMain::AppPath() + "\\Infected.vtl";
            if (fso.FileExists(file)) fso.DeleteFile(file, true);
        });
    }
    // Reached without infections, and with infections when the results page showed nothing.
    GoHome();
}

void frmScan::MovieToResults() {
    player::MoviePlayer& flash = host_.Window().Flash();
    flash.TGotoFrame("_root", shell::movie::frame::RootPages);
    flash.TGotoFrame(clip::StartForm, shell::movie::frame::StartFormResults);
    flash.TPlay(clip::LargForm);
    flash.TGotoFrame(clip::MainScanButton, shell::movie::frame::ScanButtonSettled);
    flash.TPlay(clip::SmallForm);
}

void frmScan::ShowWaitingResults() {
    // The grid as it was left, its rows and chosen actions; the description panel still tells of
    // the threat last chosen.
    front_.Grid.SetVisible(true);
    // Shown as a page, not through FillList, so nothing is filtered again or reset.
    host_.ShowPage(shell::page::Results);
    MovieToResults();
}

void frmScan::ShowScanPanel(bool bShown) {
    shell::PageHost& main = host_;
    main.Window().SetScanFrameVisible(bShown);
    // The main movie holds its navigation while the panel covers its work area.
    main.SetMainVar(variable::ScanPanel, bShown ? "1" : "0");
}

void frmScan::GoHome() {
    shell::PageHost& main = host_;
    player::MoviePlayer& flash = main.Window().Flash();
    // The same root and scan button steps as MovieToResults, but the large form goes to the home
    // frame and the home page is shown.
    flash.TGotoFrame("_root", shell::movie::frame::RootPages);
    flash.TGotoFrame(clip::LargForm, shell::movie::frame::HomeFromScan);
    flash.TPlay(clip::LargForm);
    flash.TGotoFrame(clip::MainScanButton, shell::movie::frame::ScanButtonSettled);
    flash.TPlay(clip::SmallForm);
    main.ShowPage(shell::page::Home);
}

}  // namespace vantrell::scan
