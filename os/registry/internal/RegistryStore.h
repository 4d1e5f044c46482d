#pragma once
// The registry database of a machine (inside os/: callers use Registry.h).
//
// Keys are rows with their name as written and their full path in lower case ("lpath", for
// example "hkey_local_machine\software\classes"); values belong to a key and keep the order they
// were created in. Every write appends the paths it changed to a change log in the same
// transaction, which is how waiters in other processes learn of it.
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "os/processes/KernelObject.h"
#include "os/types/WinTypes.h"

namespace win::reg {

struct ValueRow {
    std::string name;
    DWORD type = 0;
    std::string data;
};

struct Change {
    std::int64_t id = 0;
    std::string lpath;
    DWORD kind = 0;  // REG_NOTIFY_CHANGE_*
};

// A prepared statement, reset when it goes out of scope.
class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Statement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& Bind(int i, std::int64_t v);
    Statement& Bind(int i, std::string_view text);
    Statement& BindBlob(int i, std::string_view bytes);
    bool Step();  // true while there is a row; throws on an error
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string Text(int col) const;
    std::string Blob(int col) const;

private:
    sqlite3_stmt* stmt_;
};

class Store;

// One write transaction. Throws StoreError on a database failure (the transaction rolls back).
class Transaction {
public:
    explicit Transaction(Store& store) : store_(store) {}
    std::optional<std::int64_t> FindKey(std::string_view lpath);
    bool KeyExists(std::int64_t id);
    // Creates the missing keys of a full path ("HKEY_LOCAL_MACHINE\A\B"), which CheckNewKeyPath
    // has passed.
    std::int64_t EnsureKey(std::string_view fullPath, bool& created);
    void SetValue(std::int64_t key, const std::string& keyLpath, std::string_view name, DWORD type,
                  std::string_view data);
    bool DeleteValue(std::int64_t key, const std::string& keyLpath, std::string_view name);
    bool HasSubKeys(std::int64_t key);
    // True when a key below `lpath` that exists is read-only for the user.
    bool ProtectsBelow(const std::string& lpath);
    // Deletes the key, its values and everything below it.
    void DeleteTree(const std::string& lpath);
    void SetProtected(const std::string& lpath, bool on);
    void Record(const std::string& lpath, DWORD kind);
    std::optional<ValueRow> GetValue(std::int64_t key, std::string_view name);
    const std::vector<Change>& Changes() const { return changes_; }

private:
    Store& store_;
    std::vector<Change> changes_;
};

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A change notification waiting for a matching change.
struct Registration {
    std::string lpath;
    bool subtree = false;
    DWORD filter = 0;
    std::shared_ptr<Event> event;
    std::int64_t sinceId = 0;  // only changes after this one count
    const void* owner = nullptr;  // the key handle object it belongs to
};

class Store {
public:
    Store(std::filesystem::path file, bool is9x);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::filesystem::path& File() const { return file_; }
    bool Is9x() const { return is9x_; }

    // Reads. Each takes the store's lock for the call. Key ids, protection and single values are
    // answered from a cache while the database has not changed since they were read.
    std::optional<std::int64_t> FindKey(const std::string& lpath);
    bool IsProtected(const std::string& lpath);
    std::optional<ValueRow> GetValue(std::int64_t key, std::string_view name);
    std::vector<std::string> SubKeyNames(std::int64_t key);  // in the order Windows lists them
    std::vector<ValueRow> Values(std::int64_t key);  // in creation order
    std::int64_t LastChangeId();
    // How many single-value reads went to the database rather than the cache.
    std::uint64_t ValueQueries() const { return valueQueries_; }

    // HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet is a link to the control set that
    // HKEY_LOCAL_MACHINE\SYSTEM\Select "Current" names, as on Windows: a full path at or below it
    // (and its lower-case path) becomes the path of the key it stands for, so one key is stored and
    // every name reaches it. True when it did; every other path is left alone, and so is every path
    // on Windows 9x, which has no control sets, and while there is no Select key. A "Current" that
    // names no control set selects ControlSet001.
    bool FollowLink(std::string& path, std::string& lpath);
    // True for the link itself (lower-case path) while it is one.
    bool IsLink(const std::string& lpath);
    // True, while the link is one, for the link, the control set it names and every key on the way
    // to either (lower-case paths): a tree delete of such a key would take what the link stands
    // for, stopping only at the link itself or leaving it naming nothing. The one rule for every
    // tree delete (reg delete, a file's [-key]).
    bool KeptForLink(const std::string& lpath);

    // Runs `body` in one write transaction, waiting for other processes' locks; after the commit
    // the changes wake this process's waiters. Returns the body's code (ERROR_SUCCESS commits,
    // anything else rolls back).
    DWORD Write(const std::function<DWORD(Transaction&)>& body);

    // Bumped by every write of this process: cached listings compare against it.
    std::uint64_t Generation() const { return generation_.load(); }
    // Moves whenever the database may have changed since it was last asked: a write of this
    // process or of another. Without the WAL index to tell, it moves at every ask.
    std::uint64_t ChangeStamp();

    void AddRegistration(Registration registration);
    // Signals and drops the registrations of a closed key handle.
    void DropRegistrations(const void* owner);
    // Forgets a registration without signalling it.
    void CancelRegistration(const Event* event);
    // Stops the watcher of other processes' changes (also done by the destructor).
    void StopWatcher();
    // At process exit: stops the watcher and the checkpointer and forgets every waiter without
    // waking it (the wait machinery may already be gone).
    void Shutdown();

private:
    friend class Transaction;
    Statement Prepare(const char* sql);
    void Exec(const char* sql);
    void Signal(const std::vector<Change>& changes);
    void WatchLoop(std::int64_t lastSeen, int inotifyFd);
    // Called by SQLite after every commit of this connection with the pages the log now holds.
    static int LogCommitted(void* store, sqlite3* db, const char* name, int pages);
    void CheckpointLoop();
    void StopCheckpointer();
    bool CacheValid();
    void MapCommitHeader();
    // A registry made before the link held CurrentControlSet as a tree of its own: it is merged
    // into the selected control set (its values win, being what every reader saw) and goes. A key
    // of it that the registry cannot hold is left out with its tree and named in the error log
    // beside the registry's file.
    void LinkControlSet();

    // What the reads have seen since the last commit of any process.
    struct ReadCache {
        std::unordered_map<std::string, std::optional<std::int64_t>> keys;
        std::optional<std::vector<std::string>> protectedPaths;  // the whole (small) table
        // A key's values by lower-case name, and whether all of them are here: after a few names
        // that were not, the whole key is read once (a scan asks for thousands of missing names
        // of one key), and any other name is then known to be missing.
        struct KeyValues {
            std::unordered_map<std::string, std::optional<ValueRow>> byName;
            unsigned misses = 0;
            bool complete = false;
        };
        std::unordered_map<std::int64_t, KeyValues> values;
        std::size_t entries = 0;
        void Clear();
    };

    std::filesystem::path file_;
    bool is9x_;
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    std::map<const char*, sqlite3_stmt*> statements_;
    std::atomic<std::uint64_t> generation_{0};

    ReadCache cache_;
    std::uint64_t valueQueries_ = 0;
    // The header of the WAL index, which every commit of any process rewrites; null when the
    // database has none, which turns the cache off.
    const volatile std::uint32_t* commitHeader_ = nullptr;
    std::uint32_t seenHeader_[12] = {};
    std::uint64_t seenGeneration_ = ~std::uint64_t{0};
    std::uint64_t changes_ = 0;  // the times CacheValid found the database changed

    // Copying the log back into the database file (and syncing both) is left to a thread of its
    // own, so that the commit that fills the log does not wait for the disk.
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool checkpointWanted_ = false;
    bool checkpointerStopped_ = false;
    sqlite3* checkpointDb_ = nullptr;  // the checkpointer's own connection
    std::thread checkpointer_;

    std::mutex regMutex_;
    std::vector<Registration> registrations_;
    std::thread watcher_;
    int stopFd_ = -1;
    bool watcherStopped_ = false;
};

// The current machine's store (reopened when the current machine changes).
std::shared_ptr<Store> CurrentStore();

// ERROR_SUCCESS when a key of this full store path may be made: no name empty, holding NUL or
// longer than MAX_KEY_NAME, and at most MAX_KEY_DEPTH levels below the root. ERROR_INVALID_PARAMETER
// otherwise.
DWORD CheckNewKeyPath(std::string_view fullPath);
// The same for a value name: no NUL, at most MAX_VALUE_NAME characters.
DWORD CheckValueName(std::string_view name);

// The lower-case path of the control set link.
inline constexpr char kControlSetLink[] = "hkey_local_machine\\system\\currentcontrolset";

// Lower-case path helpers.
std::string ParentLpath(const std::string& lpath);
bool PathMatches(const Registration& r, const Change& c);

}  // namespace win::reg

namespace win::reg {

// A key as the calls see it: the store it lives in, its id (0 for a root not yet looked up),
// its lower-case path, the path as written and the rights it was opened with.
struct OpenedKey {
    std::shared_ptr<Store> store;
    std::int64_t id = 0;
    std::string lpath;
    std::string path;
    REGSAM access = 0;
    const void* owner = nullptr;  // the handle's object; null for a predefined root
};

// Where a predefined root lives in the store ("HKEY_LOCAL_MACHINE\SOFTWARE\Classes" for
// HKEY_CLASSES_ROOT); false for a root that is not kept.
bool RootPath(HKEY key, std::string& path);

// ERROR_SUCCESS, or ERROR_INVALID_HANDLE for a handle that is no key.
DWORD ResolveKey(HKEY key, OpenedKey& out);

}  // namespace win::reg
