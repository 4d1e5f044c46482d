// What Windows has in its registry when the product first runs, for each OS the machine can be.
#include <stdexcept>

#include "os/machine/MachineSetup.h"
#include "os/registry/RegFile.h"
#include "os/registry/Registry.h"

namespace win {

namespace {

// Appends the terminating NUL that REG_SZ and REG_EXPAND_SZ data carry, so "abc" becomes four
// bytes.
std::string Sz(std::string_view text) { return std::string(text) + '\0'; }

// Lays out the value least significant byte first, as REG_DWORD data is stored: 0x20066 becomes
// the bytes 66 00 02 00.
std::string Dword(DWORD v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// Collects keys and values into one RegFileContent, keeping keys in the order they are first
// mentioned.
class Seed {
public:
    // Always appends a new key entry, even when an entry with the same path already exists.
    // Callers add values through the returned reference right away, before anything else is added.
    RegFileKey& Key(const std::string& path) {
        content.keys.push_back(RegFileKey{path, false, {}});
        return content.keys.back();
    }
    // Adds the value to the first key whose path matches exactly, case included. Only when no key
    // matches does it create one, so repeated calls on one path gather their values under a single
    // entry.
    void Value(const std::string& path, const std::string& name, DWORD type, const std::string& data) {
        for (auto& k : content.keys)
            if (k.path == path) {
                k.values.push_back(RegFileValue{name, false, type, data});
                return;
            }
        Key(path).values.push_back(RegFileValue{name, false, type, data});
    }
    void String(const std::string& path, const std::string& name, std::string_view text) {
        Value(path, name, REG_SZ, Sz(text));
    }
    RegFileContent content;
};

// The folders of a user's profile as the OS kind lays them out.
struct Folders {
    std::string windows;
    std::string profile;  // the user's profile; on 9x the Windows folder itself
    std::string allUsers;
    std::string personal;
    std::string cache;
    std::string history;
};

// Lays out the folders for each OS kind: Windows 2000 and XP under Documents and Settings, NT4
// under the Windows folder's Profiles, and 98/Me in the Windows folder itself.
Folders FoldersOf(const Machine& machine) {
    Folders f;
    f.windows = "C:\\" + machine.WindowsFolderName();
    switch (machine.Os()) {
        case OsKind::Xp:
        case OsKind::Win2000:
            f.profile = "C:\\Documents and Settings\\" + machine.UserName();
            f.allUsers = "C:\\Documents and Settings\\All Users";
            break;
        case OsKind::Nt4:
            f.profile = f.windows + "\\Profiles\\" + machine.UserName();
            f.allUsers = f.windows + "\\Profiles\\All Users";
            break;
        case OsKind::Win98:
        case OsKind::Me:
            f.profile = f.windows;
            f.allUsers = f.windows + "\\All Users";
            break;
    }
    if (machine.Is9x()) {
        f.personal = "C:\\My Documents";
        f.cache = f.windows + "\\Temporary Internet Files";
        f.history = f.windows + "\\History";
    } else {
        f.personal = f.profile + "\\My Documents";
        const std::string local = machine.Os() == OsKind::Nt4 ? f.profile : f.profile + "\\Local Settings";
        f.cache = local + "\\Temporary Internet Files";
        f.history = local + "\\History";
    }
    return f;
}

// A Winsock 2 catalog entry: the provider's DLL path in a MAX_PATH field, then its protocol
// description (flags, provider id, protocol numbers and name).
std::string PackedCatalogItem(const std::string& dll, DWORD catalogId, DWORD protocol, const std::string& name) {
    // The DLL path starts a zero-filled field of MAX_PATH bytes. The 372-byte description follows
    // it, with fields at offsets 0, 20, 32, 44 and 60, and the name is cut to 255 characters.
    std::string item(MAX_PATH, '\0');
    item.replace(0, dll.size(), dll);
    std::string info(372, '\0');
    info.replace(0, 4, Dword(0x20066));  // service flags
    info.replace(20, 4, Dword(catalogId));
    info.replace(32, 4, Dword(2));  // AF_INET
    info.replace(44, 4, Dword(protocol));
    info.replace(60, std::min<size_t>(name.size(), 255), name.substr(0, 255));
    return item + info;
}

}  // namespace

// Builds the registry content for this machine's OS kind without touching any store. Values are
// written in the order of the calls below.
RegFileContent RegistryDefaults(const Machine& machine) {
    const Folders f = FoldersOf(machine);
    const bool nt = machine.IsNt();
    Seed s;
    const std::string hklm = "HKEY_LOCAL_MACHINE\\SOFTWARE";
    const std::string hkcu = "HKEY_CURRENT_USER\\Software";
    const std::string cv = hklm + "\\Microsoft\\Windows\\CurrentVersion";
    const std::string ucv = hkcu + "\\Microsoft\\Windows\\CurrentVersion";

    s.String(cv, "ProgramFilesDir", "C:\\Program Files");
    s.String(cv, "CommonFilesDir", "C:\\Program Files\\Common Files");
    s.String(cv, "ProductName", nt ? "Microsoft Windows" : (machine.Os() == OsKind::Me ? "Microsoft Windows ME" : "Microsoft Windows 98"));
    if (!nt) {
        s.String(cv, "Version", machine.Os() == OsKind::Me ? "Windows Millennium Edition" : "Windows 98");
        s.String(cv, "VersionNumber", machine.Os() == OsKind::Me ? "4.90.3000" : "4.10.2222");
        s.String(cv, "SystemRoot", f.windows);
    } else {
        const std::string ntcv = hklm + "\\Microsoft\\Windows NT\\CurrentVersion";
        const char* version = machine.Os() == OsKind::Xp ? "5.1" : machine.Os() == OsKind::Win2000 ? "5.0" : "4.0";
        s.String(ntcv, "CurrentVersion", version);
        s.String(ntcv, "SystemRoot", f.windows);
        s.String(ntcv, "ProductName", machine.Os() == OsKind::Xp ? "Microsoft Windows XP" : "Microsoft Windows");
        s.String(ntcv + "\\Winlogon", "Shell", "Explorer.exe");
        s.String(ntcv + "\\Winlogon", "Userinit", f.windows + "\\system32\\userinit.exe,");
    }
    s.String(cv + "\\Internet Settings", "ActiveXCache", f.windows + "\\Downloaded Program Files");
    // This key is mentioned nowhere else, so Key makes its only entry. ProxyEnable is written as
    // the four zero bytes of a REG_DWORD.
    s.Key(ucv + "\\Internet Settings").values.push_back(RegFileValue{"ProxyEnable", false, REG_DWORD, Dword(0)});

    // Shell folders, for the user and for all users.
    const std::string startMenu = f.profile + "\\Start Menu";
    const std::string appData = f.profile + "\\Application Data";
    const struct {
        const char* name;
        std::string path;
    } userFolders[] = {
        {"Desktop", f.profile + "\\Desktop"},      {"Favorites", f.profile + "\\Favorites"},
        {"Cookies", f.profile + "\\Cookies"},      {"Start Menu", startMenu},
        {"Programs", startMenu + "\\Programs"},    {"Startup", startMenu + "\\Programs\\Startup"},
        {"Personal", f.personal},                  {"AppData", appData},
        {"Cache", f.cache},                        {"History", f.history},
        {"SendTo", f.profile + "\\SendTo"},        {"Recent", f.profile + "\\Recent"},
    };
    for (const auto& folder : userFolders) {
        s.String(ucv + "\\Explorer\\Shell Folders", folder.name, folder.path);
        // User Shell Folders hold the same paths through %USERPROFILE% where there is one.
        std::string text = folder.path;
        if (nt && text.compare(0, f.profile.size(), f.profile) == 0) text = "%USERPROFILE%" + text.substr(f.profile.size());
        s.Value(ucv + "\\Explorer\\User Shell Folders", folder.name, nt ? REG_EXPAND_SZ : REG_SZ, Sz(text));
    }
    const std::string allStart = f.allUsers + "\\Start Menu";
    // The all-users folders keep their full paths in both Shell Folders keys. Only their type
    // changes between NT and 9x.
    for (const auto& [name, path] : {std::pair<const char*, std::string>{"Common Desktop", f.allUsers + "\\Desktop"},
                                     {"Common Start Menu", allStart},
                                     {"Common Programs", allStart + "\\Programs"},
                                     {"Common Startup", allStart + "\\Programs\\Startup"},
                                     {"Common AppData", f.allUsers + "\\Application Data"}}) {
        s.String(cv + "\\Explorer\\Shell Folders", name, path);
        s.Value(cv + "\\Explorer\\User Shell Folders", name, nt ? REG_EXPAND_SZ : REG_SZ, Sz(path));
    }

    // Start-up keys. RunServices only exists on Windows 9x.
    for (const char* run : {"Run", "RunOnce", "RunOnceEx"}) s.Key(cv + "\\" + run);
    for (const char* run : {"Run", "RunOnce"}) s.Key(ucv + "\\" + run);
    if (!nt) {
        s.Key(cv + "\\RunServices");
        s.Key(cv + "\\RunServicesOnce");
    }
    // The Run key made just above is found again by Value, so this entry lands in it rather than
    // in a second Run key.
    s.String(cv + "\\Run", nt ? "ctfmon.exe" : "ScanRegistry",
             nt ? f.windows + "\\system32\\ctfmon.exe" : f.windows + "\\scanregw.exe /autorun");

    // Internet Explorer.
    for (const std::string& root : {hkcu, hklm}) {
        const std::string main = root + "\\Microsoft\\Internet Explorer\\Main";
        s.String(main, "Start Page", "http://www.microsoft.com/isapi/redir.dll?prd=ie&pver=6&ar=msnhome");
        s.String(main, "Search Page", "http://www.microsoft.com/isapi/redir.dll?prd=ie&ar=iesearch");
        s.String(main, "Local Page", f.windows + (nt ? "\\system32\\blank.htm" : "\\SYSTEM\\blank.htm"));
    }
    s.Key(cv + "\\Explorer\\Browser Helper Objects");
    s.Key(hklm + "\\Microsoft\\Internet Explorer\\Toolbar");
    s.Key(hkcu + "\\Microsoft\\Internet Explorer\\Toolbar");

    // Winsock 2 catalog.
    const std::string system = f.windows + (nt ? "\\system32" : "\\SYSTEM");
    const std::string winsock = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters";
    const std::string catalog = winsock + "\\Protocol_Catalog9";
    const struct {
        const char* dll;
        DWORD protocol;
        const char* name;
    } providers[] = {
        {"%SystemRoot%\\system32\\mswsock.dll", 6, "MSAFD Tcpip [TCP/IP]"},
        {"%SystemRoot%\\system32\\mswsock.dll", 17, "MSAFD Tcpip [UDP/IP]"},
        {"%SystemRoot%\\system32\\rsvpsp.dll", 6, "RSVP TCP Service Provider"},
        {"%SystemRoot%\\system32\\rsvpsp.dll", 17, "RSVP UDP Service Provider"},
    };
    // Catalog entries are numbered from 1 and named with twelve digits, so the first is
    // 000000000001, and each gets the catalog id 1000 plus its number.
    DWORD id = 1;
    for (const auto& p : providers) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "%012u", id);
        std::string dll = p.dll;
        // On 9x the %SystemRoot%\system32 prefix is replaced by the real system folder. With the
        // Windows folder C:\WINDOWS this gives C:\WINDOWS\SYSTEM\mswsock.dll.
        if (!nt) dll = system + dll.substr(std::string("%SystemRoot%\\system32").size());
        s.Value(catalog + "\\Catalog_Entries\\" + entry, "PackedCatalogItem", REG_BINARY,
                PackedCatalogItem(dll, 1000 + id, p.protocol, p.name));
        ++id;
    }
    // After the four providers, id is 5. The next entry id is therefore 1005 and the entry count
    // is 4.
    s.Value(catalog, "Next_Catalog_Entry_ID", REG_DWORD, Dword(1000 + id));
    s.Value(catalog, "Num_Catalog_Entries", REG_DWORD, Dword(id - 1));
    s.Value(catalog, "Serial_Access_Num", REG_DWORD, Dword(4));

    // Services the privacy page switches.
    if (nt) {
        const struct {
            const char* name;
            const char* display;
            const char* image;
        } services[] = {
            {"ERSvc", "Error Reporting Service", "%SystemRoot%\\System32\\svchost.exe -k netsvcs"},
            {"W32Time", "Windows Time", "%SystemRoot%\\System32\\svchost.exe -k netsvcs"},
            {"Schedule", "Task Scheduler", "%SystemRoot%\\System32\\svchost.exe -k netsvcs"},
            {"wuauserv", "Automatic Updates", "%SystemRoot%\\system32\\svchost.exe -k netsvcs"},
            {"Messenger", "Messenger", "%SystemRoot%\\System32\\svchost.exe -k netsvcs"},
            {"upnphost", "Universal Plug and Play Device Host", "%SystemRoot%\\System32\\svchost.exe -k LocalService"},
            {"SharedAccess", "Windows Firewall/Internet Connection Sharing (ICS)", "%SystemRoot%\\System32\\svchost.exe -k netsvcs"},
            {"RemoteRegistry", "Remote Registry", "%SystemRoot%\\system32\\svchost.exe -k LocalService"},
        };
        // CurrentControlSet is the link to the control set Select "Current" names.
        s.Value("HKEY_LOCAL_MACHINE\\SYSTEM\\Select", "Current", REG_DWORD, Dword(1));
        // With Current and Default both 1, the CurrentControlSet link resolves to ControlSet001.
        // The services below are written there directly and are reached through either name.
        s.Value("HKEY_LOCAL_MACHINE\\SYSTEM\\Select", "Default", REG_DWORD, Dword(1));
        const std::string root = "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\";
        for (const auto& svc : services) {
            s.String(root + svc.name, "DisplayName", svc.display);
            s.Value(root + svc.name, "ImagePath", REG_EXPAND_SZ, Sz(svc.image));
            s.Value(root + svc.name, "Start", REG_DWORD, Dword(2));
            s.Value(root + svc.name, "Type", REG_DWORD, Dword(0x20));
        }
        s.String(root + "W32Time\\Parameters", "Type", "NTP");
        s.String(root + "W32Time\\Parameters", "NtpServer", "time.windows.com,0x1");
    } else {
        // On 9x the store follows no control set link, so ControlSet001 and CurrentControlSet are
        // separate trees here.
        s.String("HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\W32Time\\Parameters", "Type", "NTP");
        s.Key("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VxD");
    }

    // The value names are full DLL paths and the data are REG_DWORD counts.
    s.Value(cv + "\\SharedDLLs", system + "\\mfc42.dll", REG_DWORD, Dword(3));
    s.Value(cv + "\\SharedDLLs", system + "\\msvbvm60.dll", REG_DWORD, Dword(2));
    s.Value(cv + "\\SharedDLLs", "C:\\Program Files\\Common Files\\System\\ado\\msado15.dll", REG_DWORD, Dword(1));
    s.String(cv + "\\Uninstall\\IE40", "DisplayName", "Internet Explorer");
    // An empty value name addresses the key's default value. Here it gets an empty string, which
    // is just the terminating NUL.
    s.String(hklm + "\\Classes\\CLSID", "", "");
    s.String(hklm + "\\Classes\\exefile\\shell\\open\\command", "", "\"%1\" %*");
    s.String(hklm + "\\Classes\\.exe", "", "exefile");
    s.String(hklm + "\\Classes\\.txt", "", "txtfile");

    // HKEY_USERS\.Default gets its own Run, RunOnce, start page and short date, besides those of
    // the current user.
    const std::string def = "HKEY_USERS\\.Default\\Software\\Microsoft\\Windows\\CurrentVersion";
    s.Key(def + "\\Run");
    s.Key(def + "\\RunOnce");
    s.String("HKEY_USERS\\.Default\\Software\\Microsoft\\Internet Explorer\\Main", "Start Page",
             "http://www.microsoft.com/isapi/redir.dll?prd=ie&pver=6&ar=msnhome");
    s.String("HKEY_USERS\\.Default\\Control Panel\\International", "sShortDate", "M/d/yyyy");
    s.String("HKEY_CURRENT_USER\\Control Panel\\International", "sShortDate", "M/d/yyyy");
    // On 9x this is the Windows folder, since the profile is that folder there.
    s.String("HKEY_CURRENT_USER\\Volatile Environment", "USERPROFILE", f.profile);

    // Moves the collected content out of the local Seed instead of copying it.
    return std::move(s.content);
}

// Builds the defaults and applies them to the machine's registry. Any nonzero result from
// ApplyRegFile becomes a runtime_error naming the machine's folder and the error code.
void SeedRegistryDefaults(const Machine& machine) {
    if (const LONG rc = ApplyRegFile(RegistryDefaults(machine), machine))
        throw std::runtime_error("cannot fill the registry of " + machine.Folder().string() + " (error " +
                                 std::to_string(rc) + ")");
}

}  // namespace win
