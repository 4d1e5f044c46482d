/*
 * Converts between registry-editor text files and the registry store. ParseRegFile decodes the raw
 * bytes, checks the header and turns each [key] line and value line into RegFileContent;
 * FormatRegFile writes that content back with CRLF line ends and wrapped hex. ReadRegistryTree
 * copies a key and all its subkeys from the store into the same content, which ExportRegFile
 * formats and writes through a temporary file. ImportRegFile parses a file and ApplyRegFile writes
 * it to a store in one Write call. Store failures come back as Windows error codes, and parse
 * failures as RegFileError with a line number.
 */
#include "os/RegFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "os/Registry.h"
#include "os/RegistryStore.h"
#include "os/Text.h"
#include "os/WinError.h"

namespace win {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
// A hex line is broken once it reaches 76 characters (this width less 4), leaving room for the
// trailing backslash.
constexpr size_t kLineWidth = 80;

// Only the end loses carriage returns, so a CRLF line split at '\n' loses its '\r' here.
std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
    return std::string(text.substr(b, e - b));
}

// Files saved by Windows' editor in version 5 are UTF-16; ours are ANSI. Characters beyond one
// byte cannot be held by this registry.
std::string Decode(std::string_view text) {
    // FF FE marks little-endian UTF-16, so each byte pair is one code unit, low byte first. For
    // example, 41 00 gives 'A', and 00 01 (0x100) throws. A trailing odd byte is dropped by the
    // loop bound. The line count makes the error name the line of the bad character.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) {
        std::string out;
        int line = 1;
        for (size_t i = 2; i + 1 < text.size(); i += 2) {
            const unsigned code = static_cast<unsigned char>(text[i]) | (static_cast<unsigned char>(text[i + 1]) << 8);
            if (code > 0xFF) throw RegFileError(line, "a character that is not ANSI");
            if (code == '\n') ++line;
            out.push_back(static_cast<char>(code));
        }
        return out;
    }
    // A UTF-8 byte order mark is stripped; the remaining bytes pass through unchanged.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return std::string(text.substr(3));
    return std::string(text);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ToLowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Allows at most eight digits, so the value always fits in a DWORD: "ffffffff" gives 0xFFFFFFFF.
// Empty text fails.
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

// Items are comma-separated, each with one or two hex digits: " 01, ab " gives 0x01 0xAB. Blank
// text gives no bytes, but an empty item between two commas throws, because ParseHexNumber rejects
// empty text.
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

// A quoted text starting at `at`; returns the position after its closing quote.
size_t ParseQuoted(const std::string& text, size_t at, std::string& out, int line) {
    out.clear();
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (i + 1 >= text.size()) break;
            out.push_back(text[++i]);
        } else if (text[i] == '"') {
            return i + 1;
        } else {
            out.push_back(text[i]);
        }
    }
    throw RegFileError(line, "a quoted text without its closing quote");
}

RegFileValue ParseValueLine(const std::string& text, int line) {
    RegFileValue value;
    size_t at = 0;
    // Reads text[0] without a check; ParseRegFile only passes lines that are non-empty after
    // trimming. "@" names the default value and leaves the name empty.
    if (text[0] == '@') {
        at = 1;
    } else if (text[0] == '"') {
        at = ParseQuoted(text, 0, value.name, line);
    } else {
        throw RegFileError(line, "expected a value (\"name\"=... or @=...) or a key in brackets");
    }
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size() || text[at] != '=') throw RegFileError(line, "expected = after the value name");
    const std::string data = Trim(std::string_view(text).substr(at + 1));
    // "-" deletes the value, so type and data keep their defaults.
    if (data == "-") {
        value.remove = true;
        return value;
    }
    if (!data.empty() && data[0] == '"') {
        std::string s;
        const size_t end = ParseQuoted(data, 0, s, line);
        if (!Trim(std::string_view(data).substr(end)).empty()) throw RegFileError(line, "text after the closing quote");
        value.type = REG_SZ;
        // The stored string keeps its terminating NUL: "abc" becomes 4 bytes.
        value.data = s + '\0';
        return value;
    }
    if (StartsWithNoCase(data, "dword:")) {
        DWORD v = 0;
        if (!ParseHexNumber(Trim(std::string_view(data).substr(6)), v))
            throw RegFileError(line, "a dword needs one to eight hexadecimal digits");
        value.type = REG_DWORD;
        // Stored little-endian: dword:00000102 gives the bytes 02 01 00 00.
        for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return value;
    }
    if (StartsWithNoCase(data, "hex:")) {
        value.type = REG_BINARY;
        value.data = ParseBytes(std::string_view(data).substr(4), line);
        return value;
    }
    if (StartsWithNoCase(data, "hex(")) {
        // "):" cannot occur before index 4 after "hex(", so close - 4 never underflows. "hex()"
        // gives empty type text, which throws. "hex(7):00" gives type 7 with one zero byte.
        const size_t close = data.find("):");
        DWORD type = 0;
        if (close == std::string::npos || !ParseHexNumber(std::string_view(data).substr(4, close - 4), type))
            throw RegFileError(line, "bad value type in hex(...)");
        value.type = type;
        value.data = ParseBytes(std::string_view(data).substr(close + 2), line);
        return value;
    }
    // Quotes at most the first 40 characters of the data.
    throw RegFileError(line, "unknown value data \"" + data.substr(0, 40) + "\"");
}

// Escapes exactly what ParseQuoted unescapes, so quoted text reads back unchanged.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// True only for data with a single NUL at its end and no CR or LF. Only such data can be written
// as quoted text and read back as the same bytes; other REG_SZ data falls back to hex(1).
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
            if (line.size() >= kLineWidth - 4) {
                out += line + "\\\r\n";
                line = "  ";
            }
        }
    }
    out += line + "\r\n";
}

// Rewrites the path with the root's full name and drops empty segments, so doubled or trailing
// backslashes vanish. An unknown root gives an empty string, which callers treat as failure.
std::string FullRootPath(std::string_view keyPath, HKEY& root, std::string& subKey) {
    if (!SplitRegistryPath(keyPath, root, subKey)) return std::string();
    std::string path = RootKeyName(root);
    for (const std::string& part : Split(subKey, '\\'))
        if (!part.empty()) path += "\\" + part;
    return path;
}

// Depth-first, with each parent before its children, in the order SubKeyNames gives. Children are
// looked up by their lowercase path, but the file keeps each name's stored case. A child that
// cannot be found is skipped.
void ReadTree(reg::Store& store, std::int64_t id, const std::string& path, const std::string& lpath,
              RegFileContent& out) {
    RegFileKey key;
    key.path = path;
    for (auto& v : store.Values(id)) key.values.push_back(RegFileValue{v.name, false, v.type, v.data});
    out.keys.push_back(std::move(key));
    for (const std::string& name : store.SubKeyNames(id)) {
        const std::string childLpath = lpath + "\\" + ToLower(name);
        if (const auto childId = store.FindKey(childLpath))
            ReadTree(store, *childId, path + "\\" + name, childLpath, out);
    }
}

}  // namespace

RegFileContent ParseRegFile(std::string_view raw) {
    const std::string text = Decode(raw);
    RegFileContent content;
    // Line numbers count from 1 over the decoded text, including skipped blank lines.
    std::vector<std::string> lines = Split(text, '\n');
    size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    if (i >= lines.size()) throw RegFileError(1, "an empty file");
    const std::string header = Trim(lines[i]);
    // The regedit4 flag lets FormatRegFile write the same header back.
    if (header == kHeader4)
        content.regedit4 = true;
    else if (header != kHeader5)
        throw RegFileError(static_cast<int>(i + 1), "the first line must be \"" + std::string(kHeader5) + "\" or \"" +
                                                        std::string(kHeader4) + "\"");
    for (++i; i < lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i + 1);
        std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.back() != ']') throw RegFileError(lineNumber, "a key line must end with ]");
            RegFileKey key;
            std::string path = line.substr(1, line.size() - 2);
            // A leading '-' inside the brackets deletes the key and all that is below it.
            if (!path.empty() && path[0] == '-') {
                key.remove = true;
                path.erase(0, 1);
            }
            HKEY root = nullptr;
            std::string subKey;
            key.path = FullRootPath(path, root, subKey);
            if (key.path.empty()) throw RegFileError(lineNumber, "unknown registry root in [" + path + "]");
            // Any key under HKEY_CURRENT_CONFIG, and any bare root, is refused as a deletion but
            // kept for its values.
            if (root == HKEY_CURRENT_CONFIG || subKey.empty()) {
                // A root itself cannot be created or deleted, but it may hold values.
                if (key.remove) throw RegFileError(lineNumber, "a root key cannot be deleted");
            }
            content.keys.push_back(std::move(key));
            continue;
        }
        // Continued lines: a value whose data ends with a backslash goes on in the next line.
        while (line.back() == '\\' && i + 1 < lines.size()) {
            line.pop_back();
            line += Trim(lines[++i]);
        }
        // Each value belongs to the most recent key line.
        if (content.keys.empty()) throw RegFileError(lineNumber, "a value before any [key] line");
        if (content.keys.back().remove) throw RegFileError(lineNumber, "a value under a key being deleted");
        content.keys.back().values.push_back(ParseValueLine(line, lineNumber));
    }
    return content;
}

// Each key ends with a blank line, and a value with an empty name is written as "@". REG_DWORD
// data of a length other than 4 goes out as hex(4): the fallback prints the type with %x.
std::string FormatRegFile(const RegFileContent& content) {
    std::string out(content.regedit4 ? kHeader4 : kHeader5);
    out += "\r\n\r\n";
    for (const RegFileKey& key : content.keys) {
        out += (key.remove ? "[-" : "[") + key.path + "]\r\n";
        for (const RegFileValue& v : key.values) {
            const std::string name = v.name.empty() ? "@" : Quote(v.name);
            if (v.remove) {
                out += name + "=-\r\n";
            } else if (v.type == REG_SZ && IsPlainString(v.data)) {
                // Drops the terminating NUL before quoting, the reverse of ParseValueLine.
                out += name + "=" + Quote(std::string_view(v.data).substr(0, v.data.size() - 1)) + "\r\n";
            } else if (v.type == REG_DWORD && v.data.size() == 4) {
                char text[16];
                const auto b = [&](int i) { return static_cast<DWORD>(static_cast<unsigned char>(v.data[i])); };
                // Rebuilds the little-endian number: 02 01 00 00 prints as 00000102.
                std::snprintf(text, sizeof text, "%08x", b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
                out += name + "=dword:" + text + "\r\n";
            } else if (v.type == REG_BINARY) {
                AppendHex(out, name + "=hex:", v.data);
            } else {
                char type[16];
                std::snprintf(type, sizeof type, "%x", v.type);
                AppendHex(out, name + "=hex(" + type + "):", v.data);
            }
        }
        out += "\r\n";
    }
    return out;
}

// Appends to `out` without clearing it. Returns ERROR_INVALID_PARAMETER for an unknown root,
// ERROR_FILE_NOT_FOUND for a missing key and ERROR_REGISTRY_CORRUPT when the store throws.
LONG ReadRegistryTree(std::string_view keyPath, RegFileContent& out) {
    HKEY root = nullptr;
    std::string subKey;
    const std::string path = FullRootPath(keyPath, root, subKey);
    if (path.empty()) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    try {
        reg::OpenedKey k;
        if (DWORD rc = reg::ResolveKey(root, k)) return static_cast<LONG>(rc);
        // The store looks keys up by lowercase path, so each part is lowered onto the root's
        // lowercase path.
        std::string lpath = k.lpath;
        for (const std::string& part : Split(subKey, '\\'))
            if (!part.empty()) lpath += "\\" + ToLower(part);
        const auto id = k.store->FindKey(lpath);
        if (!id) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        ReadTree(*k.store, *id, path, lpath, out);
        return static_cast<LONG>(ERROR_SUCCESS);
    } catch (const reg::StoreError&) {
        return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
    }
}

namespace {

// A first pass resolves every key and checks name lengths and protection before Write is called.
// One bad key then refuses the whole file before any key reaches the store.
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
        // Targets are pushed in key order, so targets[i] always belongs to content.keys[i].
        if (!SplitRegistryPath(key.path, root, subKey) || !reg::RootPath(root, t.path)) return ERROR_INVALID_PARAMETER;
        t.lpath = ToLower(t.path);
        for (const std::string& part : Split(subKey, '\\')) {
            if (part.empty()) continue;
            if (part.size() > MAX_KEY_NAME) return ERROR_INVALID_PARAMETER;
            t.path += "\\" + part;
            t.lpath += "\\" + ToLower(part);
        }
        if (store.IsProtected(t.lpath)) return ERROR_ACCESS_DENIED;
        targets.push_back(std::move(t));
    }
    return store.Write([&](reg::Transaction& t) -> DWORD {
        for (size_t i = 0; i < content.keys.size(); ++i) {
            const RegFileKey& key = content.keys[i];
            const Target& target = targets[i];
            if (key.remove) {
                // A path with no backslash is a root, and deleting it is refused. A key that is
                // already missing counts as deleted.
                if (target.lpath.find('\\') == std::string::npos) return ERROR_ACCESS_DENIED;
                if (t.FindKey(target.lpath)) t.DeleteTree(target.lpath);
                continue;
            }
            bool created = false;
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

// Turns exceptions into codes: a StoreError gives ERROR_REGISTRY_CORRUPT, and any other
// std::exception gives ERROR_CANTOPEN.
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
        // Opens the given machine's own registry file rather than the current store.
        reg::Store store(machine.RegistryPath(), machine.Is9x());
        return ApplyTo(store, content);
    });
}

// Writes to file + ".tmp" and renames it over `file`, so a failed rename leaves any existing file
// as it was. The temporary file is removed when the rename fails.
LONG ExportRegFile(std::string_view keyPath, const std::filesystem::path& file, bool regedit4) {
    RegFileContent content;
    content.regedit4 = regedit4;
    if (LONG rc = ReadRegistryTree(keyPath, content)) return rc;
    const std::string text = FormatRegFile(content);
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) return static_cast<LONG>(ERROR_CANTWRITE);
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return static_cast<LONG>(ERROR_CANTWRITE);
    }
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG ImportRegFile(const std::filesystem::path& file, std::string& error) {
    // Reads the file in binary mode so Decode sees the byte order mark and the UTF-16 bytes
    // unchanged.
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
        // Parse errors come back prefixed with the file name, and apply errors with the numeric
        // code.
        error = file.string() + ", " + e.what();
        return static_cast<LONG>(ERROR_BAD_FORMAT);
    }
    const LONG rc = ApplyRegFile(content);
    if (rc != 0) error = "cannot apply " + file.string() + " (error " + std::to_string(rc) + ")";
    return rc;
}

}  // namespace win
