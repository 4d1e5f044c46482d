/*
 * Reads and writes registry editor files in REGEDIT4 and Version 5.00 text and moves their content
 * into and out of the registry store. On import, ImportRegFile calls ParseRegFile, which decodes
 * the bytes and turns lines into RegFileKey and RegFileValue records, then ApplyRegFile, which
 * runs ApplyTo. ApplyTo checks every key before opening one write transaction. On export,
 * ExportRegFile calls ReadRegistryTree, which walks a key's subtree into the same records, then
 * FormatRegFile, and writes the text through a temporary file. Quote, AppendHex and the DWORD and
 * UTF-16 encodings are written to match what ParseRegFile unescapes, joins and decodes.
 */
#include "os/registry/RegFile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "os/types/CodePage1252.h"
#include "os/registry/Registry.h"
#include "os/registry/internal/RegistryStore.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace win {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
// AppendHex breaks a hex line once it reaches kLineWidth - 4, that is 76 characters.
constexpr size_t kLineWidth = 80;

// Strips only leading spaces and tabs.
std::string TrimStart(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
    return std::string(text.substr(b));
}

// Also strips '\r', so lines split on '\n' from a CRLF file lose their carriage return.
std::string TrimEnd(std::string_view text) {
    size_t e = text.size();
    while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
    return std::string(text.substr(0, e));
}

std::string Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

std::string OutsideCodePage() { return "a character outside the ANSI code page (Windows-1252)"; }

// Files saved by Windows' editor in version 5 are UTF-16LE; ours are ANSI.
std::string Decode(std::string_view text) {
    // A leading FF FE marks UTF-16LE: each byte pair is one unit, which must map to exactly one
    // Windows-1252 byte, or the file is refused at the line where the unit falls.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) {
        std::string out;
        out.reserve(text.size() / 2);
        int line = 1;
        // `line` counts the decoded newlines so that an error names the line it is on.
        for (size_t i = 2; i + 1 < text.size(); i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                                    (static_cast<unsigned char>(text[i + 1]) << 8));
            char c = 0;
            if (!Utf16UnitToAnsiExact(unit, c)) throw RegFileError(line, OutsideCodePage());
            if (c == '\n') ++line;
            out.push_back(c);
        }
        // The loop skips a trailing odd byte, and the file is refused here after the characters
        // before it have decoded.
        if (text.size() % 2 != 0) throw RegFileError(line, "a UTF-16 file that ends in half a character");
        return out;
    }
    // A UTF-8 byte order mark is dropped and the rest kept byte for byte; any other text is taken
    // as ANSI as it stands.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return std::string(text.substr(3));
    return std::string(text);
}

// These are the types whose data a Version 5.00 file spells in UTF-16LE.
bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The registry holds ANSI; Version 5.00 files give the string types' data in UTF-16LE.
std::string FromUtf16Le(std::string_view bytes, int line) {
    // Each unit must convert exactly: bytes 41 00 give 'A'.
    if (bytes.size() % 2 != 0) throw RegFileError(line, "UTF-16 data of an odd number of bytes");
    std::string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        char c = 0;
        if (!Utf16UnitToAnsiExact(unit, c)) throw RegFileError(line, OutsideCodePage());
        out.push_back(c);
    }
    return out;
}

// Each ANSI character becomes one UTF-16 unit written low byte first, so 'A' gives 41 00, which
// FromUtf16Le turns back.
std::string ToUtf16Le(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() * 2);
    for (const char16_t unit : AnsiToUtf16(ansi)) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

// Returns -1 for a non-hex character; letters are accepted in either case.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ToLowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// At most eight digits, so the value stays within 0xFFFFFFFF and cannot overflow. "1a" gives 26,
// while empty text or any non-hex character fails.
bool ParseHexNumber(std::string_view text, DWORD& out) {
    if (text.empty() || text.size() > 8) return false;
    out = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        out = out * 16 + static_cast<DWORD>(d);
    }
    return true;
}

// Takes comma-separated bytes of one or two hex digits with spaces allowed around them: " 0a, ff"
// gives 0x0A 0xFF, and blank text gives no bytes.
std::string ParseBytes(std::string_view text, int line) {
    std::string out;
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return out;
    for (const std::string& item : Split(trimmed, ',')) {
        const std::string byte = Trim(item);
        DWORD v = 0;
        if (byte.size() > 2 || !ParseHexNumber(byte, v)) throw RegFileError(line, "bad hexadecimal byte \"" + byte + "\"");
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// Where the quoted text starting at `at` ends (just after its closing quote); npos if it does not.
size_t QuotedEnd(std::string_view text, size_t at) {
    // A backslash skips the next character, so an escaped quote does not close the text: in "a\"b"
    // the end is just after the last quote.
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

// A quoted text starting at `at`; returns the position after its closing quote. "\n" and "\r"
// stand for the line ends, a backslash before anything else for that character.
size_t ParseQuoted(std::string_view text, size_t at, std::string& out, int line) {
    const size_t end = QuotedEnd(text, at);
    if (end == std::string_view::npos) throw RegFileError(line, "a quoted text without its closing quote");
    out.clear();
    // Stopping at end - 1 leaves out the closing quote. Because QuotedEnd skipped each escaped
    // character, text[++i] always stays inside the quotes.
    for (size_t i = at + 1; i + 1 < end; ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return end;
}

void CheckValueName(const std::string& name, int line) {
    if (name.find('\0') != std::string::npos) throw RegFileError(line, "a value name holding NUL");
    // Refuses a name longer than MAX_VALUE_NAME characters.
    if (name.size() > MAX_VALUE_NAME)
        throw RegFileError(line, "a value name longer than " + std::to_string(MAX_VALUE_NAME) + " characters");
}

RegFileValue ParseValueLine(const std::string& text, int line, bool utf16Text) {
    RegFileValue value;
    size_t at = 0;
    // The caller passes a nonempty trimmed line. '@' is the default value and keeps an empty name.
    if (text[0] == '@') {
        at = 1;
    } else if (text[0] == '"') {
        at = ParseQuoted(text, 0, value.name, line);
        CheckValueName(value.name, line);
    } else {
        throw RegFileError(line, "expected a value (\"name\"=... or @=...) or a key in brackets");
    }
    while (at < text.size() && text[at] == ' ') ++at;
    // Only spaces may stand between the name and '='.
    if (at >= text.size() || text[at] != '=') throw RegFileError(line, "expected = after the value name");
    const std::string data = Trim(std::string_view(text).substr(at + 1));
    // "-" deletes the value and carries no type or data.
    if (data == "-") {
        value.remove = true;
        return value;
    }
    if (!data.empty() && data[0] == '"') {
        std::string s;
        const size_t end = ParseQuoted(data, 0, s, line);
        if (!Trim(std::string_view(data).substr(end)).empty()) throw RegFileError(line, "text after the closing quote");
        value.type = REG_SZ;
        // The data is stored with its terminating NUL, so "ab" gives 3 bytes.
        value.data = s + '\0';
        return value;
    }
    if (StartsWithNoCase(data, "dword:")) {
        DWORD v = 0;
        if (!ParseHexNumber(Trim(std::string_view(data).substr(6)), v))
            throw RegFileError(line, "a dword needs one to eight hexadecimal digits");
        value.type = REG_DWORD;
        // Little-endian: dword:00000102 gives bytes 02 01 00 00.
        for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return value;
    }
    if (StartsWithNoCase(data, "hex:")) {
        value.type = REG_BINARY;
        value.data = ParseBytes(std::string_view(data).substr(4), line);
        return value;
    }
    if (StartsWithNoCase(data, "hex(")) {
        // The type number between "hex(" and "):" is read as one to eight hex digits, so hex(7):
        // gives type 7.
        const size_t close = data.find("):");
        DWORD type = 0;
        if (close == std::string::npos || !ParseHexNumber(std::string_view(data).substr(4, close - 4), type))
            throw RegFileError(line, "bad value type in hex(...)");
        value.type = type;
        value.data = ParseBytes(std::string_view(data).substr(close + 2), line);
        // In Version 5.00 files the text types hold UTF-16LE bytes, which are narrowed to ANSI
        // here; REGEDIT4 and archive files keep their bytes as they are.
        if (utf16Text && IsTextType(type)) value.data = FromUtf16Le(value.data, line);
        return value;
    }
    // The error quotes at most 40 characters of the data.
    throw RegFileError(line, "unknown value data \"" + data.substr(0, 40) + "\"");
}

// Escapes backslash and quote and writes line ends as \n and \r, the forms ParseQuoted reads back:
// a"b becomes "a\"b".
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '\\' || c == '"') out.push_back('\\');
            out.push_back(c);
        }
    }
    return out + "\"";
}

// Data qualifies only if it ends in one NUL with no NUL, CR or LF before it. "ab\0" qualifies;
// "a\0b\0" and empty data are written as hex(...) instead.
bool IsPlainString(const std::string& data) {
    if (data.empty() || data.back() != '\0') return false;
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == '\0' || data[i] == '\r' || data[i] == '\n') return false;
    return true;
}

// "hex:01,02,..." wrapped the way the registry editor wraps long lines.
void AppendHex(std::string& out, std::string prefix, const std::string& data) {
    std::string line = std::move(prefix);
    char byte[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
        line += byte;
        if (i + 1 < data.size()) {
            line += ",";
            // Breaks only after a comma and only once the line reaches the limit. The trailing
            // backslash is what ParseRegFile joins on, and the two-space indent of the next line
            // is trimmed there.
            if (line.size() >= kLineWidth - 4) {
                out += line + "\\\r\n";
                line = "  ";
            }
        }
    }
    out += line + "\r\n";
}

// Rebuilds the path from RootKeyName and drops empty parts, so doubled or trailing backslashes
// vanish. Returns empty for an unknown root and hands back the root and the raw subKey.
std::string FullRootPath(std::string_view keyPath, HKEY& root, std::string& subKey) {
    if (!SplitRegistryPath(keyPath, root, subKey)) return std::string();
    std::string path = RootKeyName(root);
    for (const std::string& part : Split(subKey, '\\'))
        if (!part.empty()) path += "\\" + part;
    return path;
}

// Each key before its sub-keys, in the order Windows lists them; walked with a list of keys still
// to read, so that no depth of tree can exhaust the stack.
void ReadTree(reg::Store& store, std::int64_t id, const std::string& path, const std::string& lpath,
              RegFileContent& out) {
    struct Pending {
        std::int64_t id;
        std::string path;
        std::string lpath;
    };
    // lpath is the lowercased path used for store lookups, while path keeps its letters for
    // output.
    std::vector<Pending> pending{{id, path, lpath}};
    while (!pending.empty()) {
        Pending p = std::move(pending.back());
        pending.pop_back();
        RegFileKey key;
        key.path = p.path;
        for (auto& v : store.Values(p.id))
            key.values.push_back(RegFileValue{std::move(v.name), false, v.type, std::move(v.data)});
        out.keys.push_back(std::move(key));
        const std::vector<std::string> names = store.SubKeyNames(p.id);
        // Children are pushed in reverse so the first is popped next: for children B and C, B and
        // everything below it come out before C.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            std::string childLpath = p.lpath + "\\" + ToLower(*it);
            // A child that FindKey cannot find is skipped.
            if (const auto childId = store.FindKey(childLpath))
                pending.push_back(Pending{*childId, p.path + "\\" + *it, std::move(childLpath)});
        }
    }
}

// Why a key path of a file cannot be applied; empty when it can. Depth counts from the root the
// key lives under in the store (HKEY_CURRENT_USER is a key of HKEY_USERS).
std::string KeyPathFault(HKEY root, std::string_view subKey, bool made) {
    std::string storeRoot;
    if (!reg::RootPath(root, storeRoot)) return "a root that holds no keys";
    // Depth starts at the store root's own level: a root path holding one backslash plus subKey
    // "a\b" gives depth 3.
    auto depth = static_cast<DWORD>(std::count(storeRoot.begin(), storeRoot.end(), '\\'));
    for (const std::string& name : Split(subKey, '\\')) {
        if (name.empty()) continue;
        if (name.find('\0') != std::string::npos) return "a key name holding NUL";
        if (name.size() > MAX_KEY_NAME) return "a key name longer than " + std::to_string(MAX_KEY_NAME) + " characters";
        ++depth;
    }
    // The depth limit applies only to keys that will be created, not to deletions.
    if (made && depth > MAX_KEY_DEPTH) return "a key deeper than " + std::to_string(MAX_KEY_DEPTH) + " levels";
    return std::string();
}

RegFileKey ParseKeyLine(const std::string& line, int lineNumber) {
    // The caller passes a trimmed line that starts with '['.
    if (line.back() != ']') throw RegFileError(lineNumber, "a key line must end with ]");
    RegFileKey key;
    std::string_view inner = std::string_view(line).substr(1, line.size() - 2);
    // "[-" marks a deletion; this also means any deletion under HKEY_CURRENT_CONFIG is refused
    // below, not only deletion of its root.
    if (!inner.empty() && inner[0] == '-') {
        key.remove = true;
        inner.remove_prefix(1);
    }
    std::string path;
    if (!inner.empty() && inner[0] == '"') {
        // A path with line ends in its names comes quoted.
        if (ParseQuoted(inner, 0, path, lineNumber) != inner.size())
            throw RegFileError(lineNumber, "text after the closing quote of a key path");
    } else {
        path = inner;
    }
    HKEY root = nullptr;
    std::string subKey;
    // key.path is normalised by FullRootPath.
    key.path = FullRootPath(path, root, subKey);
    if (key.path.empty()) throw RegFileError(lineNumber, "unknown registry root in [" + path + "]");
    // A root itself cannot be created or deleted, but it may hold values.
    if ((root == HKEY_CURRENT_CONFIG || subKey.empty()) && key.remove)
        throw RegFileError(lineNumber, "a root key cannot be deleted");
    const std::string fault = KeyPathFault(root, subKey, !key.remove);
    if (!fault.empty()) throw RegFileError(lineNumber, fault);
    return key;
}

}  // namespace

// Leading blank lines are skipped; a file holding nothing else fails as "an empty file", and the
// first nonblank line must be one of the two headers.
RegFileContent ParseRegFile(std::string_view raw, RegFileDialect dialect) {
    const std::string text = Decode(raw);
    const bool archive = dialect == RegFileDialect::Archive;
    RegFileContent content;
    std::vector<std::string> lines = Split(text, '\n');
    size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    if (i >= lines.size()) throw RegFileError(1, "an empty file");
    const std::string header = Trim(lines[i]);
    if (header == kHeader4)
        content.regedit4 = true;
    else if (header != kHeader5)
        throw RegFileError(static_cast<int>(i + 1), "the first line must be \"" + std::string(kHeader5) + "\" or \"" +
                                                        std::string(kHeader4) + "\"");
    // Only Version 5.00 files outside the archive dialect spell their text types in UTF-16LE.
    const bool utf16Text = !content.regedit4 && !archive;
    for (++i; i < lines.size(); ++i) {
        // This is the number of the statement's first physical line, kept for errors even after
        // pieces are joined.
        const int lineNumber = static_cast<int>(i + 1);
        std::string statement = TrimStart(lines[i]);
        std::string line = TrimEnd(statement);
        // A line starting with ';' after leading whitespace is a comment.
        if (line.empty() || line[0] == ';') continue;
        if (archive) {
            // Older kits wrote the line ends of names as they stand: join the pieces again.
            const auto unfinished = [&] {
                // A key line is unfinished until it ends with ']', and a quoted value line until
                // its name's closing quote appears; pieces are joined with the '\n' they were
                // split on.
                return line[0] == '[' ? line.back() != ']' : line[0] == '"' && QuotedEnd(line, 0) == std::string::npos;
            };
            while (unfinished() && i + 1 < lines.size()) {
                statement += "\n" + lines[++i];
                line = TrimEnd(statement);
            }
        }
        if (line[0] == '[') {
            content.keys.push_back(ParseKeyLine(line, lineNumber));
            continue;
        }
        // Continued lines: a value whose data ends with a backslash goes on in the next line.
        while (line.back() == '\\' && i + 1 < lines.size()) {
            line.pop_back();
            // The continuation is trimmed, so wrapped hex rejoins cleanly: "01,02,\" followed by "
            // 03" gives "01,02,03".
            line += Trim(lines[++i]);
        }
        // A value line needs a preceding key line, and that key must not be a deletion.
        if (content.keys.empty()) throw RegFileError(lineNumber, "a value before any [key] line");
        if (content.keys.back().remove) throw RegFileError(lineNumber, "a value under a key being deleted");
        content.keys.back().values.push_back(ParseValueLine(line, lineNumber, utf16Text));
    }
    return content;
}

std::string FormatRegFile(const RegFileContent& content) {
    // The header is followed by a blank line, each key ends with a blank line, and every line ends
    // in CRLF.
    std::string out(content.regedit4 ? kHeader4 : kHeader5);
    out += "\r\n\r\n";
    for (const RegFileKey& key : content.keys) {
        // A path holding line ends is quoted, the form ParseKeyLine accepts.
        const bool quoted = key.path.find_first_of("\r\n") != std::string::npos;
        out += (key.remove ? "[-" : "[") + (quoted ? Quote(key.path) : key.path) + "]\r\n";
        for (const RegFileValue& v : key.values) {
            const std::string name = v.name.empty() ? "@" : Quote(v.name);
            if (v.remove) {
                out += name + "=-\r\n";
            } else if (v.type == REG_SZ && IsPlainString(v.data)) {
                out += name + "=" + Quote(std::string_view(v.data).substr(0, v.data.size() - 1)) + "\r\n";
            } else if (v.type == REG_DWORD && v.data.size() == 4) {
                char text[16];
                const auto b = [&](int i) { return static_cast<DWORD>(static_cast<unsigned char>(v.data[i])); };
                std::snprintf(text, sizeof text, "%08x", b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
                out += name + "=dword:" + text + "\r\n";
            } else if (v.type == REG_BINARY) {
                AppendHex(out, name + "=hex:", v.data);
            } else {
                char type[16];
                // The type is written in lowercase hex without padding, as hex(...) parsing
                // expects.
                std::snprintf(type, sizeof type, "%x", v.type);
                AppendHex(out, name + "=hex(" + type + "):",
                          !content.regedit4 && IsTextType(v.type) ? ToUtf16Le(v.data) : v.data);
            }
        }
        out += "\r\n";
    }
    return out;
}

LONG ReadRegistryTree(std::string_view keyPath, RegFileContent& out) {
    HKEY root = nullptr;
    std::string subKey;
    const std::string path = FullRootPath(keyPath, root, subKey);
    // An unknown root gives ERROR_INVALID_PARAMETER before the store is touched.
    if (path.empty()) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    try {
        reg::OpenedKey k;
        // ResolveKey supplies the store and the lowercased store path of the root.
        if (DWORD rc = reg::ResolveKey(root, k)) return static_cast<LONG>(rc);
        std::string lpath = k.lpath;
        for (const std::string& part : Split(subKey, '\\'))
            if (!part.empty()) lpath += "\\" + ToLower(part);
        // The tree is written under the name asked for, read from the key that name reaches.
        std::string storePath = path;
        // FollowLink may redirect lpath to a link's target, and the tree is read from there.
        k.store->FollowLink(storePath, lpath);
        const auto id = k.store->FindKey(lpath);
        if (!id) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        ReadTree(*k.store, *id, path, lpath, out);
        return static_cast<LONG>(ERROR_SUCCESS);
    } catch (const reg::StoreError&) {
        return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
    }
}

namespace {

// Works in two passes. The first checks every key and computes its target, returning before the
// transaction opens, so a bad key anywhere in the file means Write is never called. The second
// applies keys and values in file order.
DWORD ApplyTo(reg::Store& store, const RegFileContent& content) {
    // Where each key of the file lives in the store.
    struct Target {
        std::string path;
        std::string lpath;
    };
    std::vector<Target> targets;
    for (const RegFileKey& key : content.keys) {
        HKEY root = nullptr;
        std::string subKey;
        Target t;
        // The checks run again because ApplyRegFile accepts content that ParseRegFile did not
        // produce.
        if (!SplitRegistryPath(key.path, root, subKey) || !reg::RootPath(root, t.path)) return ERROR_INVALID_PARAMETER;
        if (!KeyPathFault(root, subKey, !key.remove).empty()) return ERROR_INVALID_PARAMETER;
        for (const RegFileValue& v : key.values)
            if (DWORD rc = reg::CheckValueName(v.name)) return rc;
        t.lpath = ToLower(t.path);
        for (const std::string& part : Split(subKey, '\\')) {
            if (part.empty()) continue;
            t.path += "\\" + part;
            t.lpath += "\\" + ToLower(part);
        }
        // Checked for every key before anything is applied, as reg delete does.
        if (key.remove && store.KeptForLink(t.lpath)) return ERROR_ACCESS_DENIED;
        // Links are followed before the protection check, so the check applies to the key that
        // will actually be written.
        store.FollowLink(t.path, t.lpath);
        if (store.IsProtected(t.lpath)) return ERROR_ACCESS_DENIED;
        targets.push_back(std::move(t));
    }
    return store.Write([&](reg::Transaction& t) -> DWORD {
        for (size_t i = 0; i < content.keys.size(); ++i) {
            const RegFileKey& key = content.keys[i];
            const Target& target = targets[i];
            if (key.remove) {
                // A path without a backslash is a store root and cannot be deleted.
                if (target.lpath.find('\\') == std::string::npos) return ERROR_ACCESS_DENIED;
                // A read-only key inside the tree keeps the whole tree, and the file does nothing.
                if (t.ProtectsBelow(target.lpath)) return ERROR_ACCESS_DENIED;
                // Deleting a key that does not exist does nothing.
                if (t.FindKey(target.lpath)) t.DeleteTree(target.lpath);
                continue;
            }
            bool created = false;
            // EnsureKey creates any missing keys along the path.
            const std::int64_t id = t.EnsureKey(target.path, created);
            for (const RegFileValue& v : key.values) {
                if (v.remove)
                    t.DeleteValue(id, target.lpath, v.name);
                else
                    t.SetValue(id, target.lpath, v.name, v.type, v.data);
            }
        }
        return ERROR_SUCCESS;
    });
}

// StoreError is caught first, so it gets its own code even if it derives from std::exception; any
// other standard exception becomes ERROR_CANTOPEN.
template <class F>
LONG GuardStore(F&& body) {
    try {
        return static_cast<LONG>(body());
    } catch (const reg::StoreError&) {
        return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
    } catch (const std::exception&) {
        return static_cast<LONG>(ERROR_CANTOPEN);
    }
}

}  // namespace

LONG ApplyRegFile(const RegFileContent& content) {
    return GuardStore([&] { return ApplyTo(*reg::CurrentStore(), content); });
}

LONG ApplyRegFile(const RegFileContent& content, const Machine& machine) {
    return GuardStore([&] {
        // Opens a store on that machine's registry for this call alone instead of the current
        // store.
        reg::Store store(machine.RegistryPath(), machine.Is9x());
        return ApplyTo(store, content);
    });
}

LONG ExportRegFile(std::string_view keyPath, const std::filesystem::path& file, bool regedit4) {
    RegFileContent content;
    content.regedit4 = regedit4;
    if (LONG rc = ReadRegistryTree(keyPath, content)) return rc;
    const std::string text = FormatRegFile(content);
    // Writes to file plus ".tmp" and then renames, so a failed write leaves any existing file
    // untouched.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) return static_cast<LONG>(ERROR_CANTWRITE);
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // If the rename fails, the temporary file is removed.
        std::filesystem::remove(temp, ec);
        return static_cast<LONG>(ERROR_CANTWRITE);
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG ImportRegFile(const std::filesystem::path& file, std::string& error) {
    // Read in binary so Decode sees byte order marks and CR bytes unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    std::ostringstream text;
    text << in.rdbuf();
    RegFileContent content;
    try {
        content = ParseRegFile(text.str());
    } catch (const RegFileError& e) {
        error = file.string() + ", " + e.what();
        // A parse error returns ERROR_BAD_FORMAT with the file name and the parser's message.
        return static_cast<LONG>(ERROR_BAD_FORMAT);
    }
    const LONG rc = ApplyRegFile(content);
    // Apply errors report only the numeric code returned by ApplyRegFile.
    if (rc != 0) error = "cannot apply " + file.string() + " (error " + std::to_string(rc) + ")";
    return rc;
}

}  // namespace win
