/*
 * Turns one found item, with the location kind that GetFieldLocationKind gives its definitions
 * field, into a removal step and a backup step that parse it the same way. A found item carries
 * its path or key as the second piece after kFoundItemSeparator. A definitions entry is cleaned
 * with CleanDirString instead. A registry value is split at the code-14 character into key and
 * value name. File, folder, key and value removals are checked against the RemovalGuard before
 * they are returned.
 */
#include "program/scan/FindingForms.h"

#include <string_view>
#include <vector>

#include "common/ScanEngineFormatters.h"
#include "common/VBRuntime.h"
#include "common/modFileFolder.h"
#include "engine/EngineInterfaces.h"
#include "program/modules/modMain.h"

namespace vantrell::scan {

namespace {

using ScanEngineFormat::kFoundItemSeparator;

bool Has(const std::string& s, std::string_view sep) { return s.find(sep) != std::string::npos; }

std::string Expand(const std::string& item) { return modFileFolder::Program::CleanDirString(item); }

// A file path of a File or Cookie item: the found item, the size-and-digest entry's path, or the
// definitions path.
std::string FilePath(const std::string& item) {
    // A found item: the second piece between separators is the path as the scan met it, uncleaned,
    // and any pieces after it are ignored.
    if (Has(item, kFoundItemSeparator)) return VBRuntime::Split(item, kFoundItemSeparator)[1];
    // A definitions entry "path|...": only the text before the first '|' is cleaned, so nothing
    // after it reaches CleanDirString.
    if (Has(item, "|")) return Expand(item.substr(0, item.find('|')));
    return Expand(item);
}

}  // namespace

RemovalGuard ProductRemovalGuard() { return RemovalGuard(modMain::AppPath(), engine::EngineRegistrationKeys()); }

RemovalStep RemovalStepOf(const std::string& kind, const std::string& item, RemovalGuard& guard) {
    // Asks the guard about the step's path according to its op, and any op other than File, Folder
    // or Value is asked as a key. A refusal changes only the op, so path, name and caption still
    // name the refused item.
    const auto Checked = [&](RemovalStep step) {
        const auto refusal = step.op == RemovalStep::File     ? guard.FileRefusal(step.path)
                             : step.op == RemovalStep::Folder ? guard.FolderRefusal(step.path)
                             : step.op == RemovalStep::Value  ? guard.ValueRefusal(step.path)
                                                              : guard.KeyRefusal(step.path);
        if (refusal) step.op = RemovalStep::Refused;
        return step;
    };
    RemovalStep s;
    // An empty item gives a None step with empty fields, whatever the kind.
    if (item.empty()) return s;
    if (kind == "File" || kind == "Cookie") {
        s.path = FilePath(item);
        return Checked({RemovalStep::File, s.path, "", s.path, true});
    }
    if (kind == "Folder") {
        s.path = Has(item, kFoundItemSeparator) ? VBRuntime::Split(item, kFoundItemSeparator)[1] : Expand(item);
        return Checked({RemovalStep::Folder, s.path, "", s.path, true});
    }
    if (kind == "Registry String") {
        const auto parts = VBRuntime::Split(item, kFoundItemSeparator);
        if (parts.size() < 3) return s;
        // Pieces 1 and 2 are the key and the value name. A named value is removed alone with
        // caption "key=name", an empty name means the whole key, and both empty or fewer than
        // three pieces give None.
        if (!parts[2].empty()) return Checked({RemovalStep::Value, parts[1], parts[2], parts[1] + "=" + parts[2], false});
        if (!parts[1].empty()) return Checked({RemovalStep::Key, parts[1], "", parts[1], false});
        return s;
    }
    if (kind == "Registry Value" || kind == "Registry Default Value") {
        // Definitions write a value as key, code-14 character, value name; anything after a second
        // code-14 character is dropped.
        const auto parts = VBRuntime::Split(item, "\x0e");
        if (parts.size() < 2) return s;
        return Checked({RemovalStep::Value, parts[0], parts[1], parts[0] + "=" + parts[1], true});
    }
    if (kind == "Registry Key") return Checked({RemovalStep::Key, item, "", item, true});
    if (kind == "Memory") {
        const auto parts = VBRuntime::Split(item, kFoundItemSeparator);
        if (parts.size() < 2) return s;
        // A memory finding is removed as the file named in its second piece, uncleaned, with pump
        // off as for Registry String.
        return Checked({RemovalStep::File, parts[1], "", parts[1], false});
    }
    if (kind == "BadHosts") {
        // The line the scan found, or the entry the definitions name; blanks around it do not count.
        const std::string line = VBRuntime::Trim(Has(item, kFoundItemSeparator) ? VBRuntime::Split(item, kFoundItemSeparator)[1] : item);
        // A blank line would take every blank line with it, and a line end can never match one line.
        if (line.empty() || line.find_first_of("\r\n") != std::string::npos)
            return {RemovalStep::Refused, "", line, "", false};
        return {RemovalStep::HostsLine, "", line, line, true};
    }
    // Phishing, ActiveX and any other kind come back NotHandled without asking the guard.
    return {RemovalStep::NotHandled, "", "", "", false};
}

BackupStep BackupStepOf(const std::string& kind, const std::string& item) {
    if (item.empty()) return {};
    if (kind == "File" || kind == "Cookie" || kind == "Folder") {
        // A found item is archived as it was found: cleaning it would upper-case it, and the host
        // may hold that spelling as another file.
        std::string p = Has(item, kFoundItemSeparator) ? VBRuntime::Split(item, kFoundItemSeparator)[1] : Expand(item);
        // For a definitions File or Cookie entry, the cleaned path loses everything from its first
        // '|'; a Folder entry keeps it whole.
        if (!Has(item, kFoundItemSeparator) && kind != "Folder" && Has(p, "|")) p = p.substr(0, p.find('|'));
        return {BackupStep::FileFolder, p, "", p};
    }
    if (kind == "Registry String") {
        const auto parts = VBRuntime::Split(item, kFoundItemSeparator);
        if (parts.size() < 3) return {};
        if (!parts[2].empty()) return {BackupStep::KeyValue, parts[1], parts[2], parts[1] + "=" + parts[2]};
        if (!parts[1].empty()) return {BackupStep::Key, parts[1], "", parts[1]};
        return {};
    }
    if (kind == "Registry Value" || kind == "Registry Default Value") {
        const auto parts = VBRuntime::Split(item, "\x0e");
        if (parts.size() < 2) return {};
        return {BackupStep::KeyValue, parts[0], parts[1], parts[0] + "=" + parts[1]};
    }
    if (kind == "Registry Key") return {BackupStep::Key, item, "", ""};
    if (kind == "Memory") {
        const auto parts = VBRuntime::Split(item, kFoundItemSeparator);
        if (parts.size() < 2) return {};
        return {BackupStep::FileFolder, parts[1], "", parts[1]};
    }
    // BadHosts, Phishing, ActiveX and unknown kinds give a None step, so nothing is archived for
    // them.
    return {};
}

}  // namespace vantrell::scan
