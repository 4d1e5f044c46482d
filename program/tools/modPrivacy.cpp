/*
 * Applies and reads back the privacy page's six groups of registry tweaks. ApplyPrivacyCommand
 * parses the comma-separated box states and reads the current settings through
 * ReadPrivacySettings. It then hands a Group (the boxes plus that read-back) and a Writer to the
 * group's Apply function, which mostly writes only the boxes whose state differs from what was
 * read. Writer turns failed writes into lines, one per box label, in the PrivacyOutcome the page
 * shows. ReadPrivacySettings builds the ordered name/value list that LoadPrivacySettings sends to
 * the movie and that the apply path turns into its map of earlier values.
 */
#include "program/tools/modPrivacy.h"

#include <map>

#include "common/VBRuntime.h"
#include "common/modMain.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "program/modules/CRegister.h"
#include "program/modules/LanguageTexts.h"
#include "program/modules/modMain.h"
#include "program/modules/modReg.h"
#include "program/tools/ReadOnlyRegistry.h"
#include "program/shell/MovieContract.h"

namespace modPrivacy {

namespace command = vantrell::shell::movie::command;
namespace variable = vantrell::shell::movie::variable;
namespace tools = vantrell::tools;
using vantrell::CRegister;

namespace {

// Each key is one text of root and path; SplitKey and the registry helpers separate the root from
// the rest.
constexpr char kIeMain[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";
constexpr char kInternet[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kAutoComplete[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoComplete";
constexpr char kWebcheck[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Webcheck";
constexpr char kCache[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache";
constexpr char kAlexa[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Extensions\\{c95fe080-8f5d-11d2-a20b-00aa003c157a}";
constexpr char kServices[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
constexpr char kUserRun[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kUninstall[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kPlayer[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\MediaPlayer\\Preferences";
constexpr char kErrorReporting[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PCHealth\\ErrorReporting";
constexpr char kMemory[] =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
constexpr char kPsched[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy Objects\\LocalMachine\\Software\\Policies\\Microsoft\\Windows\\Psched";
constexpr char kTerminal[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Terminal Server";
constexpr char kWindowsNt[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kOutlook[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Outlook Express";
constexpr char kTimeParameters[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\W32Time\\Parameters";
constexpr char kDesktop[] = "HKEY_CURRENT_USER\\Control Panel\\Desktop";
// Each of these three keys gets each of the four values below, so box 5 of the misc group makes
// twelve writes and ReadOffice checks twelve values.
constexpr const char* kOfficeKeys[] = {
    "HKEY_USERS\\.DEFAULT\\Software\\Policies\\Microsoft\\Office\\10.0\\Common",
    "HKEY_USERS\\S-1-5-18\\Software\\Policies\\Microsoft\\Office\\10.0\\Common",
    "HKEY_CURRENT_USER\\Software\\Policies\\Microsoft\\Office\\10.0\\Common",
};
constexpr const char* kOfficeValues[] = {"DWNeverUpload", "DWNoExternalURL", "DWNoFileCollection",
                                         "DWNoSecondLevelCollection"};
// Parallel to kServiceVars: index i is box i of the services group, its service key name and its
// movie variable, so both tables must keep the same order and length of eight.
constexpr const char* kServiceNames[] = {"ERSvc",    "W32Time",  "Schedule",     "wuauserv",
                                         "Messenger", "upnphost", "SharedAccess", "RemoteRegistry"};
constexpr const char* kServiceVars[] = {variable::errServ_B,    variable::timeServ_B, variable::schedulerServ_B,
                                        variable::updateServ_B, variable::messServ_B, variable::upunServ_B,
                                        variable::FCSharing_B,  variable::RRServ_B};

// The boxes' labels as the privacy page shows them, by group: a failed write is told by the label
// the user knows, not by its registry path.
const std::map<std::string, std::vector<std::string>>& BoxLabels() {
    // Each vector is indexed by box number within its group; Writer::For picks a label by that
    // index, and ApplyPrivacyCommand looks a group up with at(), which needs an entry for each of
    // the six group commands.
    static const std::map<std::string, std::vector<std::string>> labels = {
        {command::PrivacyBrowser,
         {"Do not look for newer versions of Internet Explorer", "Use integrated Windows authentication",
          "Do not complete typed addresses inline", "Allow ten connections to one server",
          "Do not update subscribed pages on a schedule", "Keep the Temporary Internet Files cache",
          "Remove the Alexa extension (cannot be undone)"}},
        {command::PrivacyServices,
         {"Disable the Error Reporting service", "Disable the Windows Time service", "Disable the Task Scheduler",
          "Disable Automatic Updates", "Disable the Messenger service", "Disable the Universal Plug and Play host",
          "Disable the Internet connection firewall and sharing", "Disable Remote Registry"}},
        {command::PrivacyMessenger,
         {"Leave MSN Messenger as it is", "Do not start MSN Messenger with Windows", "Uninstall MSN Messenger"}},
        {command::PrivacyMediaPlayer,
         {"Look for Player updates once a day", "Look for Player updates once a week",
          "Look for Player updates once a month", "Do not ask before codecs are downloaded",
          "Do not send the Player's unique identifier", "Do not acquire licences without asking"}},
        {command::PrivacyErrorReport, {"Do not report errors", "Only tell me when an error happens", "Report errors"}},
        {command::PrivacyMisc,
         {"Clear the page file at shutdown", "Do not let the packet scheduler reserve bandwidth",
          "Turn Remote Assistance off", "Mark Windows as registered", "Hide Windows Messenger in Outlook Express",
          "Turn Office XP error reporting off", "Do not synchronise the clock with an Internet time server",
          "End programs that do not respond at shutdown"}},
    };
    return labels;
}

// A platform code of 0 switches on the Writer's extra save calls and the padded rereads in
// ReadPrivacySettings.
bool Windows9x() { return modMain::GetOSPlatform() == 0; }

// A missing value reads as the empty string, so callers cannot tell an absent value from an empty
// one.
std::string Read(const std::string& key, const std::string& value) { return tools::ReadValue(key, value).value_or(""); }

// The root and the path below it of a full key text.
win::HKEY SplitKey(const std::string& sFullKey, std::string& sSub) {
    // SplitRegPath takes the text by non-const reference, so a copy is passed and the caller's key
    // is left as it was.
    std::string path = sFullKey;
    return modReg::SplitRegPath(path, sSub);
}

// Runs the writes of one command and collects what failed, one line per box.
class Writer {
public:
    // Holds references to the outcome and the labels, so both must outlive the writer; the label
    // set by For() is used by every later write until the next For().
    Writer(const vantrell::LangMessages& lang, PrivacyOutcome& outcome, const std::vector<std::string>& labels)
        : lang_(lang), outcome_(outcome), labels_(labels) {}
    // The box the writes that follow belong to.
    Writer& For(size_t box) {
        // An index past the group's labels leaves the label empty, and a failure is then told by
        // key and value instead.
        label_ = box < labels_.size() ? labels_[box] : "";
        return *this;
    }

    void Dword(const std::string& key, const std::string& value, const std::string& data, bool repeat9x = false) {
        std::string full = key;
        bool ok = modReg::SetKeyNameValue(lang_, full, value, data, modReg::kTypeDword) == 0;
        // On Windows 9x with repeat9x set, Create's result replaces that of the first write, so
        // only the second write decides success.
        if (repeat9x && Windows9x()) ok = Create(key, value, data);
        Note(ok, key, value);
    }
    void Sz(const std::string& key, const std::string& value, const std::string& data, bool repeat9x = false) {
        std::string full = key;
        bool ok = modReg::SetKeyNameValue(lang_, full, value, data, modReg::kTypeString) == 0;
        if (repeat9x && Windows9x()) ok = Create(key, value, data);
        Note(ok, key, value);
    }
    void SzBin(const std::string& key, const std::string& value, const std::string& data) {
        // The key and value are made first with the result ignored; only the binary write that
        // follows decides success.
        Create(key, value, data);
        std::string full = key;
        Note(modReg::SetKeyNameValue(lang_, full, value, data, modReg::kTypeBinary) == 0, key, value);
    }
    // A DWORD written into a key made when missing (a REG_SZ text on Windows 9x).
    void CreateDword(const std::string& key, const std::string& value, const std::string& data) {
        bool ok = Create(key, value, data);
        // The DWORD write is tried only after a successful save, so a failed save is the failure
        // that gets told.
        if (ok && !Windows9x()) {
            std::string full = key;
            ok = modReg::SetKeyNameValue(lang_, full, value, data, modReg::kTypeDword) == 0;
        }
        Note(ok, key, value);
    }
    void DeleteValue(const std::string& key, const std::string& value) {
        std::string sub;
        const win::HKEY root = SplitKey(key, sub);
        // A value that is not there is as good as deleted.
        if (!tools::ReadValue(key, value)) return;
        // A root the split could not resolve counts as a failed delete.
        Note(root != nullptr && CRegister().REGDeleteSetting(root, sub, value), key, value);
    }
    void DeleteKey(const std::string& key) {
        // An absent key is skipped with no failure, so ticking the removal again after it worked
        // reports nothing.
        if (!tools::KeyExists(key)) return;
        std::string sub;
        const win::HKEY root = SplitKey(key, sub);
        Note(root != nullptr && CRegister().REGDeleteSetting(root, sub, ""), key, "");
    }
    // Pushes the text as it is, bypassing both the label and Note's one-line-per-box check.
    void Failure(const std::string& text) { outcome_.Failures.push_back(text); }

private:
    static bool Create(const std::string& key, const std::string& value, const std::string& data) {
        std::string sub;
        const win::HKEY root = SplitKey(key, sub);
        return root != nullptr && CRegister().REGSaveSetting(root, sub, value, data);
    }
    void Note(bool ok, const std::string& key, const std::string& value) {
        if (ok) return;
        // The label is preferred; without one the line names the key, joined to the value by a
        // backslash when there is a value.
        const std::string what = label_.empty() ? (value.empty() ? key : key + "\\" + value) : label_;
        // The ending tells whether the key exists at all, checked only after the write has failed.
        const std::string line = what + (tools::KeyExists(key) ? ": the setting could not be written."
                                                                  : ": its key is not on this computer.");
        // A box of several values is told once.
        for (const std::string& told : outcome_.Failures)
            if (told.rfind(what + ":", 0) == 0) return;
        // Reached only when no earlier line starts with the same text and a colon (rfind at
        // position 0 is a starts-with test); for example, twelve failed writes under box 5 of the
        // misc group give a single line.
        outcome_.Failures.push_back(line);
    }
    const vantrell::LangMessages& lang_;
    PrivacyOutcome& outcome_;
    const std::vector<std::string>& labels_;
    std::string label_;
};

// The state of box `i`: a box the argument does not hold counts as not ticked.
BoxState At(const std::vector<BoxState>& boxes, size_t i) { return i < boxes.size() ? boxes[i] : BoxState::NotTicked; }

// Whether a box's data is written: only when the user changed it from what the page read.
struct Decision {
    // write is true when the state sent differs from the read-back; ticked is the state sent,
    // where only Ticked counts as true.
    bool write = false;
    bool ticked = false;
};

class Group {
public:
    // Keeps references to the parsed boxes and the read-back map, both of them locals of
    // ApplyPrivacyCommand that outlive the group.
    Group(const std::vector<BoxState>& boxes, const std::map<std::string, std::string>& before)
        : boxes_(boxes), before_(before) {}
    Decision Box(size_t i, const std::string& variable) const {
        const bool ticked = At(boxes_, i) == BoxState::Ticked;
        // Example: a box sent as "false" whose variable was read as "1" gives write true and
        // ticked false, so the unticked data is written; a box sent as "1" and read as "1" gives
        // no write.
        return {ticked != WasTicked(variable), ticked};
    }
    // What the page read for a box before the user changed anything.
    bool WasTicked(const std::string& variable) const {
        const auto found = before_.find(variable);
        // Only the text "1" counts; a variable the read-back did not set counts as not ticked.
        return found != before_.end() && found->second == "1";
    }
    bool Ticked(size_t i) const { return At(boxes_, i) == BoxState::Ticked; }
    // Unlike the negation of Ticked, this is true only for a box sent as "false" or "0", not for
    // one that is missing or unreadable.
    bool Unticked(size_t i) const { return At(boxes_, i) == BoxState::ExplicitlyUnticked; }

private:
    const std::vector<BoxState>& boxes_;
    const std::map<std::string, std::string>& before_;
};

void ApplyIe6(const Group& g, Writer& w) {
    const struct {
        const char* key;
        const char* value;
        const char* variable;
    } flags[] = {{kIeMain, "NoUpdateCheck", variable::autoUpdate_B},
                 {kInternet, "EnableNegotiate", variable::integratWin_B}};
    size_t box = 0;
    // The box number follows the table's order, so the table must list boxes 0 and 1 in that order
    // to keep labels and decisions aligned.
    for (const auto& f : flags) {
        const Decision d = g.Box(box, f.variable);
        if (d.write) w.For(box).Dword(f.key, f.value, d.ticked ? "00000001" : "00000000");
        ++box;
    }
    if (const Decision d = g.Box(2, variable::autoSuggest_B); d.write)
        w.For(2).Sz(kAutoComplete, "Append Completion", d.ticked ? "false" : "yes");
    if (const Decision d = g.Box(3, variable::maxConn_B); d.write) {
        w.For(3).Dword(kInternet, "MaxConnectionsPer1_0Server", d.ticked ? "10" : "00000004");
        // The second write keeps box 3's label from For(3), so a failure of either value gives a
        // single line for that box.
        w.Dword(kInternet, "MaxConnectionsPerServer", d.ticked ? "10" : "00000004");
    }
    if (const Decision d = g.Box(4, variable::scheduledUpdate_B); d.write)
        w.For(4).Dword(kWebcheck, "NoScheduledUpdates", d.ticked ? "00000001" : "00000000");
    if (const Decision d = g.Box(5, variable::TFiles_B); d.write)
        w.For(5).Dword(kCache, "Persistent", d.ticked ? "00000001" : "00000000");
    // This is not a Decision: the key is deleted whenever box 6 is ticked, whatever the read-back
    // says.
    if (g.Ticked(6)) w.For(6).DeleteKey(kAlexa);
}

void ApplyServices(const Group& g, Writer& w, const PrivacyPrompts& prompts) {
    for (size_t box = 0; box < 8; ++box) {
        const Decision d = g.Box(box, kServiceVars[box]);
        if (!d.write) continue;
        const std::string key = std::string(kServices) + kServiceNames[box];
        // Turning off the updates or the firewall leaves the machine open: the user says so first.
        const bool risky = box == 3 || box == 6;
        // A prompt appears only when ticking box 3 or 6, only when Start does not already read
        // "4", and only when a Confirm callback is set; without a callback the write goes ahead.
        if (risky && d.ticked && Read(key, "Start") != "4" && prompts.Confirm) {
            const std::string text = box == 3 ? "Disabling the Automatic Updates service stops Windows from installing "
                                                "security updates. Disable it?"
                                              : "Disabling the Internet Connection Firewall service leaves this "
                                                "computer without its firewall. Disable it?";
            // Declining skips this service only; the loop carries on with the rest.
            if (!prompts.Confirm(text)) continue;
        }
        w.For(box).Dword(key, "Start", d.ticked ? "00000004" : "00000002");
    }
}

void ApplyMessenger(const Group& g, Writer& w, const PrivacyPrompts& prompts) {
    // The boxes are taken in order of precedence: a ticked box 0 ends the group with no writes,
    // then box 1 is checked, then box 2.
    if (g.Ticked(0)) return;
    // An empty Run entry is written rather than deleted, and ReadPrivacySettings counts an empty
    // entry as no automatic start.
    if (g.Ticked(1)) {
        // Already the choice read back: nothing to change.
        if (!g.WasTicked(variable::autoStart_B)) w.For(1).Sz(kUserRun, "MSNMsgr", "");
        return;
    }
    if (!g.Ticked(2)) return;
    w.For(2);
    const std::vector<std::string> commands = MessengerUninstallCommands();
    // Exactly one matching uninstall entry with a non-empty command is required; none, several or
    // an empty command each add a failure line and start nothing.
    if (commands.empty()) {
        w.Failure("MSN Messenger has no uninstall entry.");
        return;
    }
    if (commands.size() > 1) {
        w.Failure("Several uninstall entries name MSN Messenger; none was started.");
        return;
    }
    const std::string& command = commands.front();
    if (command.empty()) {
        w.Failure("The MSN Messenger uninstall entry has no command.");
        return;
    }
    if (prompts.Confirm && !prompts.Confirm("MSN Messenger will be uninstalled with this command:\r" + command + "\rRun it?"))
        return;
    // A missing Run callback, or one that returns false, counts as the command not being started.
    if (!prompts.Run || !prompts.Run(command)) w.Failure("The uninstall command could not be started: " + command);
}

void ApplyMediaPlayer(const Group& g, Writer& w) {
    if (const Decision d = g.Box(3, variable::codecs_B); d.write)
        w.For(3).SzBin(kPlayer, "UpgradeCodecPrompt", d.ticked ? "0" : "1");
    // The first ticked frequency, written when it is not the one read back.
    static const char* const kFrequency[] = {variable::onceDay_B, variable::onceWeek_B, variable::oncemonth_B};
    for (size_t i = 0; i < 3; ++i) {
        if (!g.Ticked(i)) continue;
        // The data is "000" plus the index, so box 1 writes "0001". The loop stops at the first
        // ticked box even when nothing is written, so any later ticked box is ignored.
        if (!g.WasTicked(kFrequency[i])) w.For(i).SzBin(kPlayer, "UpgradeCheckFrequency", "000" + std::to_string(i));
        break;
    }
    if (const Decision d = g.Box(4, variable::uniquelyID_B); d.write)
        w.For(4).SzBin(kPlayer, "SendUserGUID", d.ticked ? "0" : "1");
    if (const Decision d = g.Box(5, variable::acquireLic_B); d.write)
        w.For(5).SzBin(kPlayer, "SilentAcquisition", d.ticked ? "0" : "1");
}

void ApplyErrorReport(const Group& g, Writer& w) {
    const char* report = nullptr;
    const char* ui = nullptr;
    size_t box = 0;
    // The cases are tried in order, and the first match picks the data and the box. Example: box 0
    // "1" with box 1 "false" writes DoReport and ShowUI both as "00000000" under box 0. Box 1 "0"
    // with box 2 "1" writes "00000001" and "00000003" under box 2. When no case matches, nothing
    // is written.
    if (g.Ticked(0) && g.Unticked(1)) report = "00000000", ui = "00000000";
    else if (g.Ticked(0) && g.Ticked(1)) report = "00000000", ui = "00000001";
    else if (g.Unticked(1) && g.Ticked(2)) report = "00000001", ui = "00000003", box = 2;
    else if (g.Ticked(1) && g.Ticked(2)) report = "00000001", ui = "00000001", box = 2;
    // Notify alone, as a group of one choice sends it.
    else if (g.Ticked(1) && !g.Ticked(0) && !g.Ticked(2)) report = "00000001", ui = "00000001", box = 1;
    if (report == nullptr) return;
    // The choice read back is left as it is.
    static const char* const kChoice[] = {variable::disErrReport_B, variable::notifyReport_B, variable::enErrReport_B};
    // (box + 1) % 3 and (box + 2) % 3 are the other two boxes; for box 2 they are 0 and 1. The
    // write is skipped only when the chosen box was read as ticked and is now the only box ticked.
    if (g.WasTicked(kChoice[box]) && g.Ticked(box) && !g.Ticked((box + 1) % 3) && !g.Ticked((box + 2) % 3)) return;
    w.For(box).Dword(kErrorReporting, "DoReport", report);
    // ShowUI keeps the chosen box's label, so a failure of both values gives a single line.
    w.Dword(kErrorReporting, "ShowUI", ui);
}

void ApplyMisc(const Group& g, Writer& w) {
    // The true argument repeats the write through Create on Windows 9x, and that result then
    // decides success.
    if (const Decision d = g.Box(0, variable::shutDown_B); d.write)
        w.For(0).Dword(kMemory, "ClearPageFileAtShutdown", d.ticked ? "00000001" : "00000000", true);
    if (const Decision d = g.Box(1, variable::limitBandWith_B); d.write) {
        w.For(1);
        // Ticking creates the value with zero; unticking deletes the value rather than writing
        // another number.
        if (d.ticked) w.CreateDword(kPsched, "NonBestEffortLimit", "00000000");
        else w.DeleteValue(kPsched, "NonBestEffortLimit");
    }
    if (const Decision d = g.Box(2, variable::TOffRemote_B); d.write)
        w.For(2).Dword(kTerminal, "fAllowToGetHelp", d.ticked ? "00000000" : "00000001", true);
    if (const Decision d = g.Box(3, variable::regDone_B); d.write)
        w.For(3).Sz(kWindowsNt, "RegDone", d.ticked ? "1" : "0");
    if (const Decision d = g.Box(4, variable::msnOLook_B); d.write)
        w.For(4).Dword(kOutlook, "Hide Messenger", d.ticked ? "00000002" : "00000000");
    if (const Decision d = g.Box(5, variable::officeXp_B); d.write) {
        w.For(5);
        // All twelve key and value pairs get the same data under one label, and Note folds their
        // failures into a single line.
        for (const char* key : kOfficeKeys)
            for (const char* value : kOfficeValues) w.Dword(key, value, d.ticked ? "00000001" : "00000000", true);
    }
    if (const Decision d = g.Box(6, variable::synchronizeNet_B); d.write)
        w.For(6).Sz(kTimeParameters, "Type", d.ticked ? "NoSync" : "Ntp", true);
    if (const Decision d = g.Box(7, variable::fastShutDown_B); d.write)
        w.For(7).Sz(kDesktop, "AutoEndTasks", d.ticked ? "1" : "0");
}

// The read-back's variables as one builder.
class Vars {
public:
    // Appends and never replaces: a name set twice keeps both entries in order, and where the list
    // is applied in order, as in ApplyPrivacyCommand's map, the later entry wins.
    void Set(const std::string& name, const std::string& value) { vars_.emplace_back(name, value); }
    void Flag(const std::string& name, bool on) { Set(name, on ? "1" : "0"); }
    // "1" for `on`, "0" for `off`, nothing for anything else.
    void Either(const std::string& name, const std::string& text, const std::string& on, const std::string& off) {
        if (text == on) Set(name, "1");
        else if (text == off) Set(name, "0");
    }
    // Hands the list over by move, so call this once, when the builder is done.
    PrivacyVars Take() { return std::move(vars_); }

private:
    PrivacyVars vars_;
};

// Both flags start true and fall as soon as one of the twelve values differs; a mix of on, off or
// other text sets nothing for the box.
void ReadOffice(Vars& v, const std::string& on, const std::string& off) {
    bool allOn = true;
    bool allOff = true;
    for (const char* key : kOfficeKeys) {
        for (const char* value : kOfficeValues) {
            const std::string text = Read(key, value);
            allOn = allOn && text == on;
            allOff = allOff && text == off;
        }
    }
    if (allOn)
        v.Set(variable::officeXp_B, "1");
    else if (allOff)
        v.Set(variable::officeXp_B, "0");
}

void ReadBandwidth(Vars& v, const std::string& zero) {
    const std::string text = Read(kPsched, "NonBestEffortLimit");
    // A value equal to zero ticks the box and an absent value unticks it; any other text sets
    // limitBandWith_E to "1" and leaves the box itself unset.
    if (text == zero)
        v.Set(variable::limitBandWith_B, "1");
    else if (text.empty())
        v.Set(variable::limitBandWith_B, "0");
    else
        v.Set(variable::limitBandWith_E, "1");
}

}  // namespace

// Produces one state per comma-separated part, in order, so a part's position is its box number.
// Parts are trimmed first. Example: "1, false,x" gives Ticked, ExplicitlyUnticked, NotTicked.
std::vector<BoxState> ParseBoxes(const std::string& sArg) {
    std::vector<BoxState> boxes;
    for (const std::string& part : win::Split(sArg, ',')) {
        const std::string text = VBRuntime::Trim(part);
        if (text == "true" || text == "1") boxes.push_back(BoxState::Ticked);
        else if (text == "false" || text == "0") boxes.push_back(BoxState::ExplicitlyUnticked);
        else boxes.push_back(BoxState::NotTicked);
    }
    return boxes;
}

std::vector<std::string> MessengerUninstallCommands() {
    std::vector<std::string> commands;
    for (const std::string& entry : tools::SubKeyNames(kUninstall)) {
        const std::string key = std::string(kUninstall) + "\\" + entry;
        // A case-insensitive substring match on the display name; an entry without a display name
        // reads as empty and never matches.
        if (win::ToLower(Read(key, "DisplayName")).find("msn messenger") == std::string::npos) continue;
        // A missing uninstall string is kept as empty text, and ApplyMessenger reports that case.
        commands.push_back(Read(key, "UninstallString"));
    }
    return commands;
}

PrivacyVars ReadPrivacySettings(const vantrell::LangMessages& lang) {
    Vars v;
    const bool nine = Windows9x();
    // The language file's key 147 holds the tray question; this note keeps its own text.
    v.Set(variable::outlookInfo, LangText::OutlookRestart.english);
    v.Flag(variable::autoUpdate_B, Read(kIeMain, "NoUpdateCheck") == "1");
    v.Flag(variable::integratWin_B, Read(kInternet, "EnableNegotiate") == "1");
    v.Flag(variable::autoSuggest_B, Read(kAutoComplete, "Append Completion") != "yes");
    v.Flag(variable::maxConn_B,
           Read(kInternet, "MaxConnectionsPerServer") == "10" && Read(kInternet, "MaxConnectionsPer1_0Server") == "10");
    v.Flag(variable::scheduledUpdate_B, Read(kWebcheck, "NoScheduledUpdates") == "1");
    v.Flag(variable::TFiles_B, Read(kCache, "Persistent") == "1");
    // ALogging_B is only ever set to "0", and it is not set at all once the key is gone.
    if (tools::KeyExists(kAlexa)) {
        v.Set(variable::ALogging_E, "1");
        v.Set(variable::ALogging_B, "0");
    } else {
        v.Set(variable::ALogging_E, "0");
    }
    for (size_t i = 0; i < 8; ++i) {
        const std::string start = Read(std::string(kServices) + kServiceNames[i], "Start");
        // The first five services use Either, so a Start other than "4" or "2" sets no variable.
        // The last three tick only on "4" and untick on anything else, an absent value included.
        if (i < 5) v.Either(kServiceVars[i], start, "4", "2");
        else v.Flag(kServiceVars[i], start == "4");
    }

    // Messenger: one of "leave it", "no automatic start" and "uninstall" reads ticked.
    const bool autoStart = !Read(kUserRun, "MsnMsgr").empty();
    bool installed = false;
    for (const std::string& entry : tools::SubKeyNames(kUninstall))
        installed = installed || win::ToLower(Read(std::string(kUninstall) + "\\" + entry, "DisplayName"))
                                         .find("msn messenger") != std::string::npos;
    // Later Sets and the Flags at the end supersede earlier entries with the same name. Installed
    // and starting: noact_B 1, autoStart_B 0, autoStart_E and uninstall_E 1, noact_E unset.
    // Installed without start: all three _E 1, autoStart_B 1, noact_B 0. Not installed: the
    // message, all three _E 0, noact_B 1, autoStart_B 0.
    if (autoStart) {
        v.Set(variable::noact_B, "1");
        v.Set(variable::autoStart_E, "1");
        v.Set(variable::uninstall_E, "1");
    } else {
        v.Set(variable::noact_E, "0");
        v.Set(variable::autoStart_E, "0");
        v.Set(variable::uninstall_E, "0");
    }
    if (!installed) {
        v.Set(variable::msnInfo, lang.GetLangMessage(LangText::MsnNotInstalled));
        v.Set(variable::autoStart_E, "0");
        v.Set(variable::uninstall_E, "0");
        v.Set(variable::noact_E, "0");
    } else if (!autoStart) {
        v.Set(variable::autoStart_B, "1");
        v.Set(variable::autoStart_E, "1");
        v.Set(variable::uninstall_E, "1");
        v.Set(variable::noact_E, "1");
    }
    const bool noAutoStart = installed && !autoStart;
    v.Flag(variable::noact_B, !noAutoStart);
    v.Flag(variable::autoStart_B, noAutoStart);
    v.Flag(variable::uninstall_B, false);

    v.Flag(variable::codecs_B, Read(kPlayer, "UpgradeCodecPrompt") == "0");
    const std::string frequency = Read(kPlayer, "UpgradeCheckFrequency");
    v.Flag(variable::onceDay_B, frequency == "0");
    // Any frequency text other than "0" and "2", an absent one included, reads as weekly.
    v.Flag(variable::onceWeek_B, frequency != "0" && frequency != "2");
    v.Flag(variable::oncemonth_B, frequency == "2");
    v.Flag(variable::uniquelyID_B, Read(kPlayer, "SendUserGUID") != "1");
    v.Flag(variable::acquireLic_B, Read(kPlayer, "SilentAcquisition") == "0");

    // Error reporting: off, notify or on, one of them.
    const std::string report = Read(kErrorReporting, "DoReport");
    const std::string ui = Read(kErrorReporting, "ShowUI");
    // A DoReport other than "0" or "1", or none at all, sets none of the three variables.
    if (report == "0" || report == "1") {
        const bool notify = report == "1" && ui == "1";
        v.Flag(variable::disErrReport_B, report == "0");
        v.Flag(variable::notifyReport_B, notify);
        v.Flag(variable::enErrReport_B, report == "1" && !notify);
    }

    v.Flag(variable::shutDown_B, Read(kMemory, "ClearPageFileAtShutdown") == "1");
    // On 9x the padded text is read again and its entry is appended after the first one, so the
    // later entry is the one the apply path's map keeps.
    if (nine) v.Flag(variable::shutDown_B, Read(kMemory, "ClearPageFileAtShutdown") == "00000001");
    ReadBandwidth(v, "0");
    // On 9x a stored "0" first ticks the box and then, failing the padded test, also sets
    // limitBandWith_E to "1".
    if (nine) ReadBandwidth(v, "00000000");
    v.Flag(variable::TOffRemote_B, Read(kTerminal, "fAllowToGetHelp") == "0");
    if (nine) v.Flag(variable::TOffRemote_B, Read(kTerminal, "fAllowToGetHelp") == "00000000");
    v.Either(variable::regDone_B, Read(kWindowsNt, "RegDone"), "1", "0");
    v.Either(variable::msnOLook_B, Read(kOutlook, "Hide Messenger"), "2", "0");
    ReadOffice(v, "1", "0");
    if (nine) ReadOffice(v, "00000001", "00000000");
    v.Flag(variable::synchronizeNet_B, win::ToUpper(Read(kTimeParameters, "Type")) == "NOSYNC");
    v.Flag(variable::fastShutDown_B, Read(kDesktop, "AutoEndTasks") == "1");
    return v.Take();
}

void LoadPrivacySettings(const vantrell::LangMessages& lang,
                         const std::function<void(const std::string&, const std::string&)>& SetMainVar) {
    // Variables are sent in list order, duplicates included.
    for (const auto& [name, value] : ReadPrivacySettings(lang)) SetMainVar(name, value);
}

PrivacyOutcome ApplyPrivacyCommand(const vantrell::LangMessages& lang, const std::string& sCommand, const std::string& sArg,
                                   const PrivacyPrompts& prompts) {
    PrivacyOutcome outcome;
    static const char* const kGroups[] = {command::PrivacyBrowser, command::PrivacyServices, command::PrivacyMessenger, command::PrivacyMediaPlayer,
                                          command::PrivacyErrorReport, command::PrivacyMisc};
    // bGroup tells the page whether the command was one of the six groups; any other command
    // returns an empty outcome with nothing written.
    for (const char* group : kGroups) outcome.bGroup = outcome.bGroup || sCommand == group;
    if (!outcome.bGroup) return outcome;
    const std::vector<BoxState> boxes = ParseBoxes(sArg);
    std::map<std::string, std::string> before;
    // The read-back is taken before any write, and a later duplicate of a name overwrites the
    // earlier one in the map.
    for (const auto& [name, value] : ReadPrivacySettings(lang)) before[name] = value;
    const Group g(boxes, before);
    // at() is reached only for a group command, and each group command has an entry in the labels.
    Writer w(lang, outcome, BoxLabels().at(sCommand));
    // The final else can only be reached by the misc command, because bGroup has already excluded
    // every other text.
    if (sCommand == command::PrivacyBrowser) ApplyIe6(g, w);
    else if (sCommand == command::PrivacyServices) ApplyServices(g, w, prompts);
    else if (sCommand == command::PrivacyMessenger) ApplyMessenger(g, w, prompts);
    else if (sCommand == command::PrivacyMediaPlayer) ApplyMediaPlayer(g, w);
    else if (sCommand == command::PrivacyErrorReport) ApplyErrorReport(g, w);
    else ApplyMisc(g, w);
    return outcome;
}

}  // namespace modPrivacy
