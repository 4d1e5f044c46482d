/*
 * Keeps a machine's registry in an SQLite database: keys, values, a list of protected paths and a
 * change log, plus a second connection and thread that copy the write-ahead log back into the
 * database file. Store's reads take the recursive mutex_ and answer from ReadCache while
 * CacheValid finds the WAL index header and generation_ unchanged; otherwise they query the
 * database. Writes go through Write, which holds mutex_ and a BEGIN IMMEDIATE transaction while
 * the body calls Transaction methods. Each change those methods make is logged by Record, and
 * after the commit Signal wakes and drops the matching Registrations. CurrentStore hands out one
 * shared Store per registry file.
 */
#include "os/registry/internal/RegistryStore.h"

#include <algorithm>
#include <system_error>

#include "os/machine/Machine.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace win::reg {

namespace {

// sqlite3_busy_timeout takes milliseconds, so a locked database is waited on for up to 60 seconds
// before a call fails as busy.
constexpr int kBusyTimeoutMs = 60000;
// The change log keeps this many entries; a watcher that falls further behind wakes everyone.
constexpr std::int64_t kChangeLogKeep = 4096;
// Entries the read cache holds before it starts again.
constexpr std::size_t kCacheLimit = 1 << 18;
// Names missing from a key's cached values before the whole key is read.
constexpr unsigned kMissesBeforeWholeKey = 8;
// The WAL index is mapped in regions of this size; its first region starts with two copies of
// the 48-byte header (written second copy first, so equal copies mean a finished commit).
constexpr int kWalIndexRegion = 32768;
// Twelve 32-bit words make one 48-byte copy of the header; CacheValid reads the second copy at
// this offset.
constexpr int kHeaderWords = 12;
// Pages the log holds before it is copied back into the database file (SQLite's own default).
constexpr int kLogPagesBeforeCheckpoint = 1000;

// Roots have parent 0 and are inserted with OR IGNORE, so running the schema on an existing
// registry adds nothing. lpath is UNIQUE, which lets both Store::FindKey and Transaction::FindKey
// find a key by its lower-case path alone.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,
                                lpath TEXT NOT NULL UNIQUE);
CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent);
CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,
                                lname TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,
                                UNIQUE(key, lname));
CREATE TABLE IF NOT EXISTS changes(id INTEGER PRIMARY KEY, lpath TEXT NOT NULL, kind INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS protected(lpath TEXT PRIMARY KEY);
INSERT OR IGNORE INTO keys(parent, name, lpath) VALUES
  (0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
  (0, 'HKEY_USERS', 'hkey_users'),
  (0, 'HKEY_CURRENT_CONFIG', 'hkey_current_config');
)";

}  // namespace

// Each Bind returns the statement so binds chain, as in q.Bind(1, key).Bind(2, lname).
Statement& Statement::Bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
}

Statement& Statement::Bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view only has to live through this
    // call.
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindBlob(int i, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

// A statement that has finished (SQLITE_DONE) returns false; any other code throws with the
// connection's message.
bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreError(std::string("registry database: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

// A NULL column gives an empty string. The length comes from sqlite3_column_bytes, so embedded
// NULs are kept.
std::string Statement::Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p == nullptr ? std::string() : std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::string Statement::Blob(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p == nullptr ? std::string() : std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

// Splits on backslashes and checks each name. For "HKEY_USERS\A\\B" the names are HKEY_USERS (the
// root, not counted), A (depth 1) and B (depth 2); the empty name between the doubled separators
// is skipped. An empty path contains no names and passes.
DWORD CheckNewKeyPath(std::string_view fullPath) {
    DWORD depth = 0;
    bool root = true;
    size_t start = 0;
    while (start <= fullPath.size()) {
        // When no separator is left, find gives npos and min clamps it to the end, so the last
        // name runs to the end of the path.
        const size_t sep = std::min(fullPath.find('\\', start), fullPath.size());
        const std::string_view name = fullPath.substr(start, sep - start);
        start = sep + 1;
        if (name.empty()) continue;  // doubled separators are read as one
        if (name.size() > MAX_KEY_NAME || name.find('\0') != std::string_view::npos) return ERROR_INVALID_PARAMETER;
        if (root)
            root = false;
        else if (++depth > MAX_KEY_DEPTH)
            return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

// An empty name passes, since only its length and NULs are checked.
DWORD CheckValueName(std::string_view name) {
    if (name.size() > MAX_VALUE_NAME || name.find('\0') != std::string_view::npos) return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

// "a\b\c" gives "a\b"; a root such as "hkey_users" has no separator and gives an empty string.
std::string ParentLpath(const std::string& lpath) {
    const size_t at = lpath.rfind('\\');
    return at == std::string::npos ? std::string() : lpath.substr(0, at);
}

// The change's kind must share a bit with the filter. The path must then be the registered one,
// or, for a subtree registration, lie strictly below it. The separator check makes "a\bc" miss a
// registration on "a\b" while "a\b\c" matches.
bool PathMatches(const Registration& r, const Change& c) {
    if ((r.filter & c.kind) == 0) return false;
    if (c.lpath == r.lpath) return true;
    return r.subtree && c.lpath.size() > r.lpath.size() && c.lpath.compare(0, r.lpath.size(), r.lpath) == 0 &&
           c.lpath[r.lpath.size()] == '\\';
}

// The order matters: WAL mode first, then the schema, then the write that ensures the Classes and
// user keys. MapCommitHeader comes last because the index is only mapped once this connection has
// written.
Store::Store(std::filesystem::path file, bool is9x) : file_(std::move(file)), is9x_(is9x) {
    CreatePrivateStoreFile(file_);
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open may still hand back a handle carrying the message; a null handle means
        // none could be allocated.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StoreError("cannot open the registry " + file_.string() + ": " + message);
    }
    // Other processes share the file, so lock waits end only after the timeout rather than failing
    // at once.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    try {
        // The change-detecting cache and the checkpoint hook both depend on WAL mode.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        // Lookups by path are random: keep more pages in memory than the default.
        Exec("PRAGMA cache_size=-32768");
        // Checkpoints go to a thread of their own with a connection of its own; without one,
        // SQLite's own checkpoint in the committing thread stays.
        if (sqlite3_open_v2(file_.c_str(), &checkpointDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK &&
            sqlite3_exec(checkpointDb_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK) {
            // The checkpoint connection waits as long as the main one when it meets a lock.
            sqlite3_busy_timeout(checkpointDb_, kBusyTimeoutMs);
            // Setting a WAL hook replaces SQLite's automatic checkpoint, so from here LogCommitted
            // decides when the log is copied back.
            sqlite3_wal_hook(db_, &Store::LogCommitted, this);
        } else {
            sqlite3_close(checkpointDb_);
            checkpointDb_ = nullptr;
        }
        // IMMEDIATE takes the write lock before any read, so two processes creating the schema at
        // once wait on each other instead of failing to upgrade a read lock.
        Exec("BEGIN IMMEDIATE");
        try {
            Exec(kSchema);
            Exec("COMMIT");
        } catch (...) {
            // The rollback goes through sqlite3_exec directly so that a failure there cannot
            // replace the exception being rethrown.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // HKEY_CLASSES_ROOT and HKEY_CURRENT_USER are views of these keys.
        Write([](Transaction& t) {
            bool created = false;
            t.EnsureKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes", created);
            t.EnsureKey("HKEY_USERS\\" + CurrentUserSid(), created);
            return ERROR_SUCCESS;
        });
        // Windows 9x registries get no control-set link.
        if (!is9x_) LinkControlSet();
        MapCommitHeader();
    } catch (...) {
        // A constructor that throws runs no destructor, so this block releases what the destructor
        // would.
        StopCheckpointer();
        // Statements are finalized before sqlite3_close, which refuses to close a connection that
        // still has them.
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
        throw;
    }
}

Store::~Store() {
    // The watcher stops first, then the checkpointer, so neither thread is left using the database
    // when db_ closes.
    StopWatcher();
    // Its connection goes first: the last one closed copies the log back and removes it.
    StopCheckpointer();
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

// sqlite3_exec runs every statement in the text, which is how the multi-statement kSchema is
// applied in one call.
void Store::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError("registry database: " + message);
    }
}

// Statements are cached by the address of their SQL text, not its content, and live until the
// Store goes. Two Statements made from the same text share one sqlite3_stmt, so one must go out of
// scope before the same text is prepared again.
Statement Store::Prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw StoreError(std::string("registry database: ") + sqlite3_errmsg(db_));
        it = statements_.emplace(sql, stmt).first;
    }
    return Statement(it->second);
}

// Asks the VFS for region 0 of the WAL index without extending it. When the VFS is older than
// version 2, has no xShmMap or fails, commitHeader_ stays null and every read goes to the
// database.
void Store::MapCommitHeader() {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr)
        return;
    // The connection has the index mapped already (it has written); this only asks where.
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kWalIndexRegion, 0, &region) == SQLITE_OK && region != nullptr)
        commitHeader_ = static_cast<const volatile std::uint32_t*>(region);
}

void Store::ReadCache::Clear() {
    keys.clear();
    protectedPaths.reset();
    values.clear();
    entries = 0;
}

// The cache is kept only when the two header copies agree and both they and generation_ equal what
// was seen at the last check. On the first call seenGeneration_ is all ones, so the cache is
// cleared, the header is recorded and the call returns true.
bool Store::CacheValid() {
    if (commitHeader_ == nullptr) return false;
    std::uint32_t first[kHeaderWords];
    std::uint32_t second[kHeaderWords];
    for (int i = 0; i < kHeaderWords; ++i) first[i] = commitHeader_[i];
    // The fence keeps the second copy's loads after the first's, matching a writer that stores
    // them in the opposite order.
    std::atomic_thread_fence(std::memory_order_acquire);
    for (int i = 0; i < kHeaderWords; ++i) second[i] = commitHeader_[kHeaderWords + i];
    const bool settled = std::equal(first, first + kHeaderWords, second);
    const std::uint64_t generation = generation_.load();
    if (settled && generation == seenGeneration_ && std::equal(first, first + kHeaderWords, seenHeader_))
        return true;
    // Every detected change is counted in changes_, which ChangeStamp returns.
    ++changes_;
    cache_.Clear();
    if (!settled) {
        // A commit is being written: read past the cache this time.
        seenGeneration_ = ~std::uint64_t{0};
        return false;
    }
    std::copy(first, first + kHeaderWords, seenHeader_);
    seenGeneration_ = generation;
    return true;
}

std::uint64_t Store::ChangeStamp() {
    std::lock_guard lock(mutex_);
    // Without a header, or during a commit, the stamp moves on each call, so callers never take a
    // stale listing as current.
    if (!CacheValid()) ++changes_;
    return changes_;
}

// Missing keys are cached as nullopt too, so a repeated lookup of an absent path costs no query
// until the next commit of any process.
std::optional<std::int64_t> Store::FindKey(const std::string& lpath) {
    std::lock_guard lock(mutex_);
    const bool cached = CacheValid();
    if (cached)
        if (auto it = cache_.keys.find(lpath); it != cache_.keys.end()) return it->second;
    auto q = Prepare("SELECT id FROM keys WHERE lpath = ?1");
    q.Bind(1, lpath);
    const std::optional<std::int64_t> id = q.Step() ? std::optional<std::int64_t>(q.Int(0)) : std::nullopt;
    if (cached) {
        // Going past kCacheLimit (262144 entries) drops the whole cache rather than single
        // entries.
        if (++cache_.entries > kCacheLimit) cache_.Clear();
        cache_.keys.emplace(lpath, id);
    }
    return id;
}

// A path counts as protected when it or any ancestor is in the table. With "a\b" protected, "a\b"
// and "a\b\c" are protected and "a\bc" is not, because the prefix has to end at a backslash.
bool Store::IsProtected(const std::string& lpath) {
    std::lock_guard lock(mutex_);
    if (CacheValid()) {
        // The first protection question after a change loads the whole table once.
        if (!cache_.protectedPaths) {
            std::vector<std::string> paths;
            auto q = Prepare("SELECT lpath FROM protected");
            while (q.Step()) paths.push_back(q.Text(0));
            cache_.protectedPaths = std::move(paths);
        }
        return std::any_of(cache_.protectedPaths->begin(), cache_.protectedPaths->end(), [&](const std::string& p) {
            return lpath.size() >= p.size() && lpath.compare(0, p.size(), p) == 0 &&
                   (lpath.size() == p.size() || lpath[p.size()] == '\\');
        });
    }
    // When the cache is off, the same prefix test runs in SQL against each stored path.
    auto q = Prepare(
        "SELECT 1 FROM protected WHERE lpath = substr(?1, 1, length(lpath)) AND "
        "(length(?1) = length(lpath) OR substr(?1, length(lpath) + 1, 1) = '\\') LIMIT 1");
    q.Bind(1, lpath);
    return q.Step();
}

// Names are matched in lower case. The first name asked for a key creates its cache entry; each
// later name not yet cached counts a miss. Asking nine distinct names therefore gives misses 1 to
// 8 on the second through ninth, and the ninth reads the whole key; from then on an unknown name
// is known to be absent.
std::optional<ValueRow> Store::GetValue(std::int64_t key, std::string_view name) {
    std::lock_guard lock(mutex_);
    std::string lname = ToLower(name);
    const bool cached = CacheValid();
    if (cached) {
        if (auto k = cache_.values.find(key); k != cache_.values.end()) {
            ReadCache::KeyValues& known = k->second;
            if (auto it = known.byName.find(lname); it != known.byName.end()) return it->second;
            if (known.complete) return std::nullopt;
            if (++known.misses >= kMissesBeforeWholeKey) {
                // Every value of the key, in one read; names already here stay as they are (the
                // database has not changed since they were read).
                ++valueQueries_;
                // try_emplace keeps rows already cached and counts only the new ones into entries.
                auto all = Prepare("SELECT lname, name, type, data FROM vals WHERE key = ?1");
                all.Bind(1, key);
                std::size_t added = 0;
                while (all.Step())
                    if (known.byName.try_emplace(all.Text(0), ValueRow{all.Text(1), static_cast<DWORD>(all.Int(2)),
                                                                       all.Blob(3)}).second)
                        ++added;
                known.complete = true;
                cache_.entries += added;
                const auto it = known.byName.find(lname);
                std::optional<ValueRow> value = it != known.byName.end() ? it->second : std::nullopt;
                // The answer is copied out before the limit check, since Clear would destroy the
                // row it points at.
                if (cache_.entries > kCacheLimit) cache_.Clear();
                return value;
            }
        }
    }
    // valueQueries_ counts single-value database reads, including each whole-key read above.
    ++valueQueries_;
    auto q = Prepare("SELECT name, type, data FROM vals WHERE key = ?1 AND lname = ?2");
    q.Bind(1, key).Bind(2, lname);
    std::optional<ValueRow> value;
    if (q.Step()) value = ValueRow{q.Text(0), static_cast<DWORD>(q.Int(1)), q.Blob(2)};
    if (cached) {
        if (++cache_.entries > kCacheLimit) cache_.Clear();
        // operator[] creates the key's entry when it is absent, which is what lets later names
        // count as misses.
        cache_.values[key].byName.emplace(std::move(lname), value);
    }
    return value;
}

// The lock covers only the query; sorting runs outside it. Subkey lists are never cached.
std::vector<std::string> Store::SubKeyNames(std::int64_t key) {
    std::vector<std::string> names;
    {
        std::lock_guard lock(mutex_);
        auto q = Prepare("SELECT name FROM keys WHERE parent = ?1");
        q.Bind(1, key);
        while (q.Step()) names.push_back(q.Text(0));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    return names;
}

std::vector<ValueRow> Store::Values(std::int64_t key) {
    std::vector<ValueRow> values;
    std::lock_guard lock(mutex_);
    // Ids follow insertion, and SetValue's upsert keeps a row's id, so a rewritten value keeps its
    // place.
    auto q = Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
    q.Bind(1, key);
    while (q.Step()) values.push_back(ValueRow{q.Text(0), static_cast<DWORD>(q.Int(1)), q.Blob(2)});
    return values;
}

std::int64_t Store::LastChangeId() {
    std::lock_guard lock(mutex_);
    auto q = Prepare("SELECT max(id) FROM changes");
    q.Step();
    // max over an empty table is NULL, which reads as 0.
    return q.Int(0);
}

// mutex_ is recursive so the body may call Store's own reads. The Transaction lives outside the
// lock so its change list is still there for Signal after the lock is released.
DWORD Store::Write(const std::function<DWORD(Transaction&)>& body) {
    Transaction t(*this);
    DWORD code = ERROR_SUCCESS;
    {
        std::lock_guard lock(mutex_);
        Exec("BEGIN IMMEDIATE");
        try {
            code = body(t);
            if (code == ERROR_SUCCESS && !t.Changes().empty()) {
                const std::int64_t last = t.Changes().back().id;
                // The log is pruned at every change id that is a multiple of 256. At id 8192, ids
                // up to 4096 are deleted, at most 2048 of them per commit.
                if (last % 256 == 0) {
                    // In batches, so that one write never pays for a big import's whole log.
                    auto prune = Prepare(
                        "DELETE FROM changes WHERE id IN (SELECT id FROM changes WHERE id <= ?1 ORDER BY id LIMIT 2048)");
                    prune.Bind(1, last - kChangeLogKeep);
                    prune.Step();
                }
            }
            Exec(code == ERROR_SUCCESS ? "COMMIT" : "ROLLBACK");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            // generation_ moves on rollback as well, so cached reads made inside the failed body
            // are not kept.
            ++generation_;
            throw;
        }
        ++generation_;
    }
    // Waiters are woken only after a commit and outside mutex_.
    if (code == ERROR_SUCCESS) Signal(t.Changes());
    return code;
}

// Runs inside the commit on the committing thread. Below kLogPagesBeforeCheckpoint pages nothing
// happens; above it the checkpointer thread is started on first use and asked to run. If the
// checkpointer is stopped, or the thread cannot be created, this connection checkpoints the log
// itself.
int Store::LogCommitted(void* self, sqlite3* db, const char* name, int pages) {
    if (pages < kLogPagesBeforeCheckpoint) return SQLITE_OK;
    auto& store = *static_cast<Store*>(self);
    {
        std::lock_guard lock(store.checkpointMutex_);
        if (!store.checkpointerStopped_) {
            try {
                if (!store.checkpointer_.joinable()) store.checkpointer_ = std::thread([&store] { store.CheckpointLoop(); });
                store.checkpointWanted_ = true;
                store.checkpointWake_.notify_one();
                return SQLITE_OK;
            } catch (const std::system_error&) {
                // No thread to be had: the commit copies the log back itself, as SQLite would.
            }
        }
    }
    sqlite3_wal_checkpoint(db, name);
    return SQLITE_OK;
}

// Requests set only a flag, so several commits before a wake lead to one checkpoint. The lock is
// released while the checkpoint runs so that LogCommitted is not held up waiting on the disk.
void Store::CheckpointLoop() {
    std::unique_lock lock(checkpointMutex_);
    for (;;) {
        checkpointWake_.wait(lock, [this] { return checkpointWanted_ || checkpointerStopped_; });
        // One asked for still comes first: the commit that asked would have synced it itself.
        if (!checkpointWanted_) return;
        checkpointWanted_ = false;
        lock.unlock();
        // Passive: it waits for no writer or reader and copies what no reader still needs. A
        // commit made meanwhile asks again while the log is still full.
        sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}

// Setting the flag and taking the thread under the lock keeps LogCommitted from starting a new
// thread afterwards. The join happens outside the lock because the loop needs the lock to exit,
// and the connection closes only after the join. A second call finds no thread and a null
// connection.
void Store::StopCheckpointer() {
    std::thread checkpointer;
    {
        std::lock_guard lock(checkpointMutex_);
        checkpointerStopped_ = true;
        checkpointer = std::move(checkpointer_);
    }
    checkpointWake_.notify_one();
    if (checkpointer.joinable()) checkpointer.join();
    sqlite3_close(checkpointDb_);
    checkpointDb_ = nullptr;
}

// Each registration fires at most once. One with a matching change newer than its sinceId is
// removed and its event set; the others are compacted to the front in order. The events are set
// after regMutex_ is released.
void Store::Signal(const std::vector<Change>& changes) {
    if (changes.empty()) return;
    std::vector<std::shared_ptr<Event>> wake;
    {
        std::lock_guard lock(regMutex_);
        auto keep = registrations_.begin();
        for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
            const bool hit = std::any_of(changes.begin(), changes.end(), [&](const Change& c) {
                return c.id > it->sinceId && PathMatches(*it, c);
            });
            if (hit)
                wake.push_back(it->event);
            else if (keep++ != it)
                *std::prev(keep) = std::move(*it);  // never onto itself: that would empty its path
        }
        registrations_.erase(keep, registrations_.end());
    }
    for (auto& event : wake) event->Set();
}

// Removes every registration of the owner and sets its event, so its waiters return when the
// handle closes.
void Store::DropRegistrations(const void* owner) {
    std::vector<std::shared_ptr<Event>> wake;
    {
        std::lock_guard lock(regMutex_);
        auto keep = registrations_.begin();
        for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
            if (it->owner == owner)
                wake.push_back(it->event);
            else if (keep++ != it)
                *std::prev(keep) = std::move(*it);  // never onto itself: that would empty its path
        }
        registrations_.erase(keep, registrations_.end());
    }
    for (auto& event : wake) event->Set();
}

// Transaction ---------------------------------------------------------------------------------

std::optional<std::int64_t> Transaction::FindKey(std::string_view lpath) {
    // Unlike Store::FindKey, this skips the cache and sees the writes the open transaction has
    // already made.
    auto q = store_.Prepare("SELECT id FROM keys WHERE lpath = ?1");
    q.Bind(1, lpath);
    if (!q.Step()) return std::nullopt;
    return q.Int(0);
}

bool Transaction::KeyExists(std::int64_t id) {
    auto q = store_.Prepare("SELECT 1 FROM keys WHERE id = ?1");
    q.Bind(1, id);
    return q.Step();
}

// Splits the path, drops empty names and builds the lower-case path with the end of each level.
// For "HKEY_USERS\S\A" the ends are 10, 12 and 14: "hkey_users\s\a" is looked up first, then
// "hkey_users\s", and only the levels below the deepest one found are inserted.
std::int64_t Transaction::EnsureKey(std::string_view fullPath, bool& created) {
    created = false;
    if (CheckNewKeyPath(fullPath) != ERROR_SUCCESS) throw StoreError("a key name the registry cannot hold");
    std::vector<std::string> parts;
    for (std::string& part : Split(fullPath, '\\'))
        if (!part.empty()) parts.push_back(std::move(part));
    // The lower-case path, and where each level's prefix of it ends.
    std::string lpath;
    std::vector<size_t> ends;
    for (const std::string& part : parts) {
        lpath += (lpath.empty() ? "" : "\\") + ToLower(part);
        ends.push_back(lpath.size());
    }
    // The deepest key that exists already, looked for from the bottom: a file's keys mostly
    // follow their parents, so one or two lookups find it and a deep path costs no more.
    size_t have = parts.size();
    std::int64_t id = 0;
    while (have > 0) {
        if (auto found = FindKey(std::string_view(lpath).substr(0, ends[have - 1]))) {
            id = *found;
            break;
        }
        --have;
    }
    // A path whose root is not among the stored roots creates nothing.
    if (have == 0) throw StoreError("no such registry root: " + (parts.empty() ? std::string() : parts[0]));
    for (size_t level = have; level < parts.size(); ++level) {
        const std::string_view keyLpath = std::string_view(lpath).substr(0, ends[level]);
        auto insert = store_.Prepare("INSERT INTO keys(parent, name, lpath) VALUES(?1, ?2, ?3)");
        insert.Bind(1, id).Bind(2, parts[level]).Bind(3, keyLpath);
        insert.Step();
        // The new row's id becomes the parent of the next level.
        id = sqlite3_last_insert_rowid(store_.db_);
        // Each creation records the parent's path, whose list of subkeys changed.
        Record(std::string(lpath, 0, ends[level - 1]), REG_NOTIFY_CHANGE_NAME);
        created = true;
    }
    return id;
}

// An existing value is updated in place and keeps the name as first written; only type and data
// change. keyLpath is recorded as given and not checked against key.
void Transaction::SetValue(std::int64_t key, const std::string& keyLpath, std::string_view name, DWORD type,
                           std::string_view data) {
    auto q = store_.Prepare(
        "INSERT INTO vals(key, name, lname, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = excluded.data");
    q.Bind(1, key).Bind(2, name).Bind(3, ToLower(name)).Bind(4, static_cast<std::int64_t>(type)).BindBlob(5, data);
    q.Step();
    Record(keyLpath, REG_NOTIFY_CHANGE_LAST_SET);
}

bool Transaction::DeleteValue(std::int64_t key, const std::string& keyLpath, std::string_view name) {
    auto q = store_.Prepare("DELETE FROM vals WHERE key = ?1 AND lname = ?2");
    q.Bind(1, key).Bind(2, ToLower(name));
    q.Step();
    // Deleting an absent name records no change and returns false.
    if (sqlite3_changes(store_.db_) == 0) return false;
    Record(keyLpath, REG_NOTIFY_CHANGE_LAST_SET);
    return true;
}

bool Transaction::HasSubKeys(std::int64_t key) {
    auto q = store_.Prepare("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    q.Bind(1, key);
    return q.Step();
}

// Looks only at strict descendants: for "a\b" the range from "a\b\" up to "a\b]" holds "a\b\c" but
// not "a\bc". The join ignores protected paths whose keys no longer exist.
bool Transaction::ProtectsBelow(const std::string& lpath) {
    auto q = store_.Prepare(
        "SELECT 1 FROM protected p JOIN keys k ON k.lpath = p.lpath WHERE p.lpath >= ?1 AND p.lpath < ?2 LIMIT 1");
    q.Bind(1, lpath + "\\").Bind(2, lpath + "]");
    return q.Step();
}

void Transaction::DeleteTree(const std::string& lpath) {
    // Every path below "a\b" sorts between "a\b\" and "a\b]" (']' follows '\').
    const std::string low = lpath + "\\";
    const std::string high = lpath + "]";
    // Values go first because their subquery finds the keys by path, which the second delete
    // removes.
    auto values = store_.Prepare(
        "DELETE FROM vals WHERE key IN (SELECT id FROM keys WHERE lpath = ?1 OR (lpath >= ?2 AND lpath < ?3))");
    values.Bind(1, lpath).Bind(2, low).Bind(3, high);
    values.Step();
    auto keys = store_.Prepare("DELETE FROM keys WHERE lpath = ?1 OR (lpath >= ?2 AND lpath < ?3)");
    keys.Bind(1, lpath).Bind(2, low).Bind(3, high);
    keys.Step();
    // Both the deleted key and its parent are recorded, since the parent's subkey list changed.
    Record(lpath, REG_NOTIFY_CHANGE_NAME);
    Record(ParentLpath(lpath), REG_NOTIFY_CHANGE_NAME);
}

void Transaction::SetProtected(const std::string& lpath, bool on) {
    // OR IGNORE makes protecting twice no error; the change is recorded even when nothing changed.
    auto q = store_.Prepare(on ? "INSERT OR IGNORE INTO protected(lpath) VALUES(?1)"
                               : "DELETE FROM protected WHERE lpath = ?1");
    q.Bind(1, lpath);
    q.Step();
    Record(lpath, REG_NOTIFY_CHANGE_SECURITY);
}

std::optional<ValueRow> Transaction::GetValue(std::int64_t key, std::string_view name) {
    auto q = store_.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 AND lname = ?2");
    q.Bind(1, key).Bind(2, ToLower(name));
    if (!q.Step()) return std::nullopt;
    return ValueRow{q.Text(0), static_cast<DWORD>(q.Int(1)), q.Blob(2)};
}

// The log row is written in the same transaction, so it rolls back with the body. Its row id goes
// into changes_, which Write uses for pruning and Signal compares with sinceId.
void Transaction::Record(const std::string& lpath, DWORD kind) {
    auto q = store_.Prepare("INSERT INTO changes(lpath, kind) VALUES(?1, ?2)");
    q.Bind(1, lpath).Bind(2, static_cast<std::int64_t>(kind));
    q.Step();
    changes_.push_back(Change{sqlite3_last_insert_rowid(store_.db_), lpath, kind});
}

// The current machine's store ---------------------------------------------------------------

namespace {

// Holds the store handed out by CurrentStore, and the machine it was handed out for.
struct StoreHolder {
    std::mutex mutex;
    std::shared_ptr<Store> store;
    const Machine* machine = nullptr;  // machines live as long as the process
    ~StoreHolder() {
        // Stop the watcher thread before the rest of the process goes away; handles still open
        // keep the store itself.
        if (store) store->Shutdown();
    }
};

// A function-local static is built on first use, and its destructor runs at process exit.
StoreHolder& Holder() {
    static StoreHolder holder;
    return holder;
}

}  // namespace

// The store is reopened only when the current machine's registry file differs from the open one. A
// machine using the same file keeps the store. A replaced store has its watcher stopped but lives
// on as long as anyone holds it.
std::shared_ptr<Store> CurrentStore() {
    const Machine& machine = CurrentMachine();
    StoreHolder& holder = Holder();
    std::lock_guard lock(holder.mutex);
    if (holder.machine != &machine) {
        if (!holder.store || holder.store->File() != machine.RegistryPath()) {
            if (holder.store) holder.store->StopWatcher();
            holder.store = std::make_shared<Store>(machine.RegistryPath(), machine.Is9x());
        }
        holder.machine = &machine;
    }
    return holder.store;
}

}  // namespace win::reg
