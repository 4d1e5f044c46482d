// The control set link: HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet names the control set that
// HKEY_LOCAL_MACHINE\SYSTEM\Select "Current" selects. Paths are rewritten where they are opened,
// so the store holds one tree and a change through either name is a change of that tree.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "os/machine/Machine.h"
#include "os/registry/Registry.h"
#include "os/registry/internal/RegistryStore.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace win::reg {

namespace {

constexpr char kSelectLpath[] = "hkey_local_machine\\system\\select";
constexpr char kSelectPath[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\Select";
constexpr char kSystemPath[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\";
constexpr DWORD kDefaultControlSet = 1;

// The control set a "Current" value selects: a REG_DWORD from 1 to 999.
std::optional<DWORD> SelectedSet(const std::optional<ValueRow>& current) {
    if (!current || current->type != REG_DWORD || current->data.size() != 4) return std::nullopt;
    DWORD n = 0;
    std::memcpy(&n, current->data.data(), 4);
    if (n < 1 || n > 999) return std::nullopt;
    return n;
}

std::string ControlSetName(DWORD n) {
    char name[16];
    std::snprintf(name, sizeof name, "ControlSet%03u", static_cast<unsigned>(n));
    return name;
}

// Whether `lpath` is the link or lies below it.
bool AtOrBelowLink(const std::string& lpath) {
    const size_t n = std::strlen(kControlSetLink);
    return lpath.compare(0, n, kControlSetLink) == 0 && (lpath.size() == n || lpath[n] == '\\');
}

void Rewrite(DWORD set, std::string& path, std::string& lpath) {
    const size_t n = std::strlen(kControlSetLink);
    const std::string name = ControlSetName(set);
    lpath = "hkey_local_machine\\system\\" + ToLower(name) + lpath.substr(n);
    path = kSystemPath + name + path.substr(n);
}

// What an open could not merge: a key of the old tree and how much lies in it.
struct LeftOutTree {
    std::string path;
    std::int64_t keys = 0;
    std::int64_t values = 0;
};

// Beside the registry's file, one line a problem, only ever appended to.
constexpr char kErrorLogName[] = "registry-errors.log";

// Every path below "a\b" sorts between "a\b\" and "a\b]" (']' follows '\').
constexpr char kCountKeys[] = "SELECT count(*) FROM keys WHERE lpath = ?1 OR (lpath >= ?2 AND lpath < ?3)";
constexpr char kCountValues[] =
    "SELECT count(*) FROM vals WHERE key IN (SELECT id FROM keys WHERE lpath = ?1 OR (lpath >= ?2 AND lpath < ?3))";

void ReportLeftOut(const std::filesystem::path& log, const std::vector<LeftOutTree>& left) {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string text;
    for (const LeftOutTree& tree : left) {
        std::string path = tree.path;
        // A name may hold any character but NUL: the log keeps one line a key.
        for (char& c : path)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        text += std::string(stamp) + " The key " + path + " of the old CurrentControlSet tree (" +
                std::to_string(tree.keys) + " keys, " + std::to_string(tree.values) +
                " values) was not merged into the control set: the registry holds no key deeper than " +
                std::to_string(MAX_KEY_DEPTH) + " levels or with a name it refuses.\r\n";
    }
    CreatePrivateStoreFile(log);
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out << text;
}

}  // namespace

bool Store::FollowLink(std::string& path, std::string& lpath) {
    if (is9x_ || !AtOrBelowLink(lpath)) return false;
    const auto select = FindKey(kSelectLpath);
    if (!select) return false;
    // A "Current" that selects no set stands for the first, which an open merges into too: a
    // write through the link lands where a read through it looks.
    Rewrite(SelectedSet(GetValue(*select, "Current")).value_or(kDefaultControlSet), path, lpath);
    return true;
}

bool Store::IsLink(const std::string& lpath) {
    if (lpath != kControlSetLink) return false;
    std::string path(kControlSetLink), resolved(lpath);
    return FollowLink(path, resolved);
}

bool Store::KeptForLink(const std::string& lpath) {
    // The set is the one the link reaches, by the same rule as every open through it.
    std::string path(kControlSetLink), set(kControlSetLink);
    if (!FollowLink(path, set)) return false;
    const auto onTheWayTo = [&](std::string_view to) {
        return lpath == to || (to.size() > lpath.size() && to.starts_with(lpath) && to[lpath.size()] == '\\');
    };
    return onTheWayTo(kControlSetLink) || onTheWayTo(set);
}

void Store::LinkControlSet() {
    // Cheap when there is nothing to do: the usual case, at every start.
    if (FindKey(kSelectLpath) && !FindKey(kControlSetLink)) return;
    std::vector<LeftOutTree> left;
    const DWORD rc = Write([&](Transaction& t) -> DWORD {
        left.clear();
        bool created = false;
        const std::int64_t select = t.EnsureKey(kSelectPath, created);
        auto set = SelectedSet(t.GetValue(select, "Current"));
        if (!set) {
            set = kDefaultControlSet;
            const DWORD n = *set;
            const std::string data(reinterpret_cast<const char*>(&n), 4);
            t.SetValue(select, kSelectLpath, "Current", REG_DWORD, data);
            if (!t.GetValue(select, "Default")) t.SetValue(select, kSelectLpath, "Default", REG_DWORD, data);
        }
        const auto old = t.FindKey(kControlSetLink);
        if (!old) return ERROR_SUCCESS;
        const auto count = [this](const char* sql, const std::string& path) {
            const std::string lpath = ToLower(path);
            auto q = Prepare(sql);
            q.Bind(1, lpath).Bind(2, lpath + "\\").Bind(3, lpath + "]");
            q.Step();
            return q.Int(0);
        };
        // Each key of the old tree, parents first, goes into the control set with its values. A key
        // the registry cannot hold (an older version let trees grow deeper) stays out with its tree,
        // and the error log names it: the rest opens.
        std::vector<std::pair<std::int64_t, std::string>> pending{{*old, "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet"}};
        while (!pending.empty()) {
            auto [id, path] = std::move(pending.back());
            pending.pop_back();
            std::string target = path, lpath = ToLower(path);
            Rewrite(*set, target, lpath);
            if (CheckNewKeyPath(target) != ERROR_SUCCESS) {
                left.push_back(LeftOutTree{path, count(kCountKeys, path), count(kCountValues, path)});
                continue;
            }
            bool made = false;
            const std::int64_t into = t.EnsureKey(target, made);
            auto values = Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
            values.Bind(1, id);
            std::vector<ValueRow> rows;
            while (values.Step()) rows.push_back(ValueRow{values.Text(0), static_cast<DWORD>(values.Int(1)), values.Blob(2)});
            for (const ValueRow& v : rows) t.SetValue(into, lpath, v.name, v.type, v.data);
            auto children = Prepare("SELECT id, name FROM keys WHERE parent = ?1");
            children.Bind(1, id);
            while (children.Step()) pending.emplace_back(children.Int(0), path + "\\" + children.Text(1));
        }
        t.DeleteTree(kControlSetLink);
        // Keys made read-only there stay read-only under their one name.
        std::vector<std::string> guarded;
        {
            auto q = Prepare("SELECT lpath FROM protected");
            while (q.Step())
                if (AtOrBelowLink(q.Text(0))) guarded.push_back(q.Text(0));
        }
        for (const std::string& lpath : guarded) {
            std::string path = lpath, target = lpath;
            Rewrite(*set, path, target);
            t.SetProtected(lpath, false);
            t.SetProtected(target, true);
        }
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS && !left.empty()) ReportLeftOut(file_.parent_path() / kErrorLogName, left);
}

}  // namespace win::reg
