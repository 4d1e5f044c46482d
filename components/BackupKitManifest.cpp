/*
 * Reads and writes the line-based text manifest of a backup archive. FormatManifest writes the
 * header line, then one tab-separated line per folder, file and key, escaping each path with
 * Escape. ParseManifest reads the same layout line by line and needs the header first. It
 * unescapes and checks each path, checks entry names, numbers and digests, and rejects repeated
 * entries or places through sets shared across the whole parse. The first bad line stops the
 * parse, and its line number goes into `error`.
 */
#include "components/BackupKitManifest.h"

#include <charconv>
#include <set>

#include "os/machine/Paths.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"

namespace vantrell::backupkit {

namespace {

constexpr std::string_view kHeader = "VantrellBackupManifest 1";

// Fields are tab-separated; a key name may hold any character but the backslash, so tabs, line
// ends and the escape itself are written as %XX.
std::string Escape(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Escaping '%' itself keeps decoding unambiguous: a tab (0x09) becomes "%09" and '%'
        // (0x25) becomes "%25".
        if (c == '%' || c == '\t' || c == '\r' || c == '\n' || c == '\0') {
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Accepts lower- as well as upper-case hex, though Escape writes only upper case; any byte other
// than '%' is copied unchanged.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the '%': for "ab%4" (size 4) i is 2, i + 2 is 4 >= 4, so it
        // fails.
        if (i + 2 >= text.size()) return false;
        const int hi = HexDigit(text[i + 1]);
        const int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        // The decoded byte may be any value, NUL included; the path checks that callers run
        // afterwards decide whether it is acceptable.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Always returns at least one field, even one empty field for an empty line, so ParseManifest may
// read f[0] unchecked; "a\t" yields "a" and "".
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

template <class T>
bool ParseNumber(std::string_view text, T& out, int base = 10) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

bool IsMd5Text(std::string_view text) {
    // Upper-case hex digests are refused.
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsEntryName(std::string_view name, std::string_view prefix, std::string_view suffix) {
    // The name is exactly prefix, six decimal digits, suffix: "registry/000012.reg" has size 9 + 6
    // + 4 = 19 and passes, while "files/12" fails on length.
    if (name.size() != prefix.size() + 6 + suffix.size()) return false;
    if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix) return false;
    for (char c : name.substr(prefix.size(), 6))
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsKeyPath(std::string_view keyPath) {
    win::HKEY root = nullptr;
    std::string subKey;
    if (!win::SplitRegistryPath(keyPath, root, subKey)) return false;
    // Only the full root name, as the kit writes it, and no empty or oversized key names, nor NUL.
    const std::string_view rootName = keyPath.substr(0, keyPath.find('\\'));
    // The root must be spelled exactly as RootKeyName gives it, so another spelling of the same
    // root fails here even if SplitRegistryPath accepted it.
    if (rootName != win::RootKeyName(root)) return false;
    if (subKey.empty()) return false;
    size_t start = 0;
    // Walks each backslash-separated name; a doubled or trailing backslash gives an empty name and
    // fails.
    while (start <= subKey.size()) {
        const size_t sep = subKey.find('\\', start);
        const size_t len = (sep == std::string::npos ? subKey.size() : sep) - start;
        // The NUL search counts only within this name, since npos is never below start + len.
        if (len == 0 || len > win::MAX_KEY_NAME || subKey.find('\0', start) < start + len) return false;
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    return true;
}

}  // namespace

bool IsRestorableWindowsPath(std::string_view windowsPath) {
    // "C:\" alone (size 3) fails, so the drive root itself is never a restorable item.
    if (windowsPath.size() <= 3 || windowsPath.substr(0, 3) != "C:\\") return false;
    const auto normal = win::NormalizeWindowsPath(windowsPath);
    // The path must already equal its normalized form: a spelling the normalizer would change is
    // refused, not rewritten.
    if (!normal || *normal != windowsPath) return false;
    size_t start = 3;
    while (start <= windowsPath.size()) {
        const size_t sep = windowsPath.find('\\', start);
        const std::string_view name =
            windowsPath.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        // Each name is still checked after normalization for empty, ".", ".." and forbidden names.
        if (name.empty() || name == "." || name == ".." || win::IsForbiddenName(name)) return false;
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    return true;
}

std::string FormatManifest(const Manifest& manifest) {
    std::string out(kHeader);
    out += '\n';
    for (const ManifestFolder& f : manifest.folders)
        out += "folder\t" + Escape(f.windowsPath) + '\t' + std::to_string(f.attributes) + '\n';
    for (const ManifestFile& f : manifest.files)
        out += "file\t" + f.entry + '\t' + Escape(f.windowsPath) + '\t' + std::to_string(f.attributes) + '\t' +
               std::to_string(f.size) + '\t' + std::to_string(f.modifiedNs) + '\t' + f.md5 + '\n';
    for (const ManifestKey& k : manifest.keys) out += "key\t" + k.entry + '\t' + Escape(k.keyPath) + '\t' + k.md5 + '\n';
    return out;
}

std::optional<Manifest> ParseManifest(std::string_view text, std::string& error) {
    Manifest m;
    std::set<std::string> entries;
    std::set<std::string> paths;  // folded, so two items never land on the same place
    int lineNo = 0;
    size_t pos = 0;
    bool sawHeader = false;
    auto fail = [&](const std::string& why) {
        error = "manifest line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        // The last line must end in '\n', so text without a final newline fails; empty text skips
        // the loop.
        if (nl == std::string_view::npos) {
            ++lineNo;
            return fail("unterminated line");
        }
        const std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (!sawHeader) {
            // The match must be exact, so a "\r\n" line ending makes the header differ.
            if (line != kHeader) return fail("not a backup manifest");
            sawHeader = true;
            continue;
        }
        const auto f = SplitFields(line);
        std::string path;
        // The field count is tested together with the kind, so a "folder" line with extra fields
        // reports "unknown line".
        if (f[0] == "folder" && f.size() == 3) {
            ManifestFolder folder;
            if (!Unescape(f[1], folder.windowsPath) || !IsRestorableWindowsPath(folder.windowsPath))
                return fail("folder path refused");
            if (!ParseNumber(f[2], folder.attributes)) return fail("bad attributes");
            // The "d:", "f:" and "k:" prefixes keep the kinds apart, so a folder and a file of the
            // same path both pass; "C:\A" and "c:\a" of one kind clash after ToLower.
            if (!paths.insert("d:" + win::ToLower(folder.windowsPath)).second) return fail("folder named twice");
            m.folders.push_back(std::move(folder));
        } else if (f[0] == "file" && f.size() == 7) {
            ManifestFile file;
            file.entry = std::string(f[1]);
            if (!IsEntryName(file.entry, "files/", "")) return fail("bad entry name");
            if (!Unescape(f[2], file.windowsPath) || !IsRestorableWindowsPath(file.windowsPath))
                return fail("file path refused");
            if (!ParseNumber(f[3], file.attributes) || !ParseNumber(f[4], file.size) ||
                !ParseNumber(f[5], file.modifiedNs) || !IsMd5Text(f[6]))
                return fail("bad file fields");
            file.md5 = std::string(f[6]);
            if (!entries.insert(file.entry).second) return fail("entry named twice");
            if (!paths.insert("f:" + win::ToLower(file.windowsPath)).second) return fail("file named twice");
            m.files.push_back(std::move(file));
        } else if (f[0] == "key" && f.size() == 4) {
            ManifestKey key;
            key.entry = std::string(f[1]);
            if (!IsEntryName(key.entry, "registry/", ".reg")) return fail("bad entry name");
            if (!Unescape(f[2], key.keyPath) || !IsKeyPath(key.keyPath)) return fail("key path refused");
            if (!IsMd5Text(f[3])) return fail("bad key fields");
            key.md5 = std::string(f[3]);
            if (!entries.insert(key.entry).second) return fail("entry named twice");
            if (!paths.insert("k:" + win::ToLower(key.keyPath)).second) return fail("key named twice");
            m.keys.push_back(std::move(key));
        } else {
            return fail("unknown line");
        }
    }
    // Reached only for empty text: any first line either matches the header or fails.
    if (!sawHeader) {
        error = "empty manifest";
        return std::nullopt;
    }
    return m;
}

}  // namespace vantrell::backupkit
