/*
 * Stores per-path file attributes, and a queue of pending file operations, in the machine's SQLite
 * database. Open gives each thread one Database per database file, created on first use; it
 * creates the tables and keeps the two frequent SELECT statements prepared. Other calls build a
 * Statement per call, which prepares, binds, steps and finalizes. Paths are host paths, and a
 * subtree is matched by its prefix plus '/', so a rename or delete carries the rows of everything
 * below.
 */
#include "os/machine/internal/MachineDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace win {

namespace {

// How long a locked database is retried before a statement fails as busy.
constexpr int kBusyTimeoutMs = 10000;

class Database {
public:
    explicit Database(const Machine& machine) {
        const std::string path = machine.DatabasePath().string();
        // Creating the file first, owner-only, keeps SQLite from creating it with a mode set by
        // the umask.
        CreatePrivateStoreFile(path);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open can still return a handle that carries the message; it is closed
            // before the throw.
            const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw std::runtime_error("cannot open the machine database " + path + ": " + message);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // WAL lets readers in other processes go on while one process writes.
        Exec("PRAGMA journal_mode=WAL");
        Exec("CREATE TABLE IF NOT EXISTS file_attributes (path TEXT PRIMARY KEY, attributes INTEGER NOT NULL)");
        Exec("CREATE TABLE IF NOT EXISTS pending_operations (id INTEGER PRIMARY KEY AUTOINCREMENT, "
             "source TEXT NOT NULL, target TEXT, flags INTEGER NOT NULL)");
    }
    // The cached statements are finalized before the connection is closed.
    ~Database() {
        sqlite3_finalize(selectAttributes_);
        sqlite3_finalize(selectRange_);
        sqlite3_close(db_);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error != nullptr ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error("machine database: " + message);
        }
    }

    sqlite3* Handle() const { return db_; }

    // Asked for every listed file: the statement is prepared once per connection.
    std::optional<std::uint32_t> SelectAttributes(const std::string& hostPath) {
        if (selectAttributes_ == nullptr &&
            sqlite3_prepare_v2(db_, "SELECT attributes FROM file_attributes WHERE path = ?1", -1,
                               &selectAttributes_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("machine database: ") + sqlite3_errmsg(db_));
        // Resetting before use clears a step left over from an earlier throw, and resetting after
        // it ends the read at once.
        sqlite3_reset(selectAttributes_);
        sqlite3_bind_text(selectAttributes_, 1, hostPath.data(), static_cast<int>(hostPath.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(selectAttributes_);
        std::optional<std::uint32_t> attributes;
        if (rc == SQLITE_ROW) attributes = static_cast<std::uint32_t>(sqlite3_column_int64(selectAttributes_, 0));
        sqlite3_reset(selectAttributes_);
        // Only a row or done counts as success; anything else throws after the reset.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(std::string("machine database: ") + sqlite3_errmsg(db_));
        return attributes;
    }

    // Asked once per folder listing: every row whose path lies in [from, to), by the rest of its
    // path after the prefix when that is one name, and the rows of the paths `also`, by full path.
    std::unordered_map<std::string, std::uint32_t> SelectAttributesBetween(const std::string& from, const std::string& to,
                                                                           const std::vector<std::string>& also) {
        // Only ?3 and ?4 exist for further paths.
        if (also.size() > 2) throw std::invalid_argument("machine database: at most two further paths");
        if (selectRange_ == nullptr &&
            sqlite3_prepare_v2(db_,
                               "SELECT path, attributes FROM file_attributes "
                               "WHERE (path >= ?1 AND path < ?2) OR path = ?3 OR path = ?4",
                               -1, &selectRange_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("machine database: ") + sqlite3_errmsg(db_));
        sqlite3_reset(selectRange_);
        // Clearing the bindings makes an unused ?3 or ?4 NULL, and path = NULL matches no row, so
        // a shorter `also` adds nothing.
        sqlite3_clear_bindings(selectRange_);
        sqlite3_bind_text(selectRange_, 1, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(selectRange_, 2, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
        for (size_t i = 0; i < also.size(); ++i)
            sqlite3_bind_text(selectRange_, static_cast<int>(3 + i), also[i].data(), static_cast<int>(also[i].size()),
                              SQLITE_TRANSIENT);
        std::unordered_map<std::string, std::uint32_t> out;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(selectRange_)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(selectRange_, 0));
            if (text == nullptr) continue;
            const std::string_view path(text, static_cast<size_t>(sqlite3_column_bytes(selectRange_, 0)));
            const auto attributes = static_cast<std::uint32_t>(sqlite3_column_int64(selectRange_, 1));
            // A row named in `also` is keyed by its full path, even when it also lies in the
            // range.
            if (std::find(also.begin(), also.end(), path) != also.end()) {
                out.emplace(path, attributes);
                continue;
            }
            // Rows deeper down share the prefix but name no entry of the folder itself.
            if (path.size() < from.size() || path.compare(0, from.size(), from) != 0) continue;
            // Only direct entries are kept: with prefix "/a/b/", "/a/b/c" is kept as "c" and
            // "/a/b/c/d" is skipped.
            if (path.find('/', from.size()) != std::string_view::npos) continue;
            out.emplace(path.substr(from.size()), attributes);
        }
        sqlite3_reset(selectRange_);
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("machine database: ") + sqlite3_errmsg(db_));
        return out;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* selectAttributes_ = nullptr;
    sqlite3_stmt* selectRange_ = nullptr;
};

class Statement {
public:
    Statement(Database& db, const char* sql) : db_(db.Handle()) {
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("machine database: ") + sqlite3_errmsg(db_));
    }
    // Each Statement owns its prepared statement; db_ only borrows the connection, for error
    // messages.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& BindNull(int index) {
        sqlite3_bind_null(stmt_, index);
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("machine database: ") + sqlite3_errmsg(db_));
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Each thread keeps one connection per machine: attributes are read for every listed file, and
// opening the database each time would cost more than the query.
Database& Open(const Machine& machine) {
    // Keyed by the database path, so two Machine objects for one folder share a connection;
    // connections live until the thread ends.
    thread_local std::unordered_map<std::string, std::unique_ptr<Database>> connections;
    auto& slot = connections[machine.DatabasePath().string()];
    if (!slot) slot = std::make_unique<Database>(machine);
    return *slot;
}

// Rows at or below a path: the path itself, or one that begins with it and a separator.
constexpr const char* kBelow = "(path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '/')";

}  // namespace

std::optional<std::uint32_t> StoredAttributes(const Machine& machine, const std::string& hostPath) {
    return Open(machine).SelectAttributes(hostPath);
}

std::unordered_map<std::string, std::uint32_t> StoredAttributesInFolder(const Machine& machine,
                                                                        const std::string& hostFolder,
                                                                        const std::vector<std::string>& also) {
    std::string prefix = hostFolder;
    // Example: "/a/b" gives the prefix "/a/b/" and the end "/a/b0", and "/a/b/x" sorts between
    // them.
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    // Paths below the folder sort from "folder/" up to, not including, "folder0" ('0' follows '/').
    std::string end = prefix;
    end.back() = '0';
    return Open(machine).SelectAttributesBetween(prefix, end, also);
}

void StoreAttributes(const Machine& machine, const std::string& hostPath, std::uint32_t attributes) {
    Database& db = Open(machine);
    Statement upsert(db, "INSERT INTO file_attributes (path, attributes) VALUES (?1, ?2) "
                         "ON CONFLICT(path) DO UPDATE SET attributes = excluded.attributes");
    upsert.Bind(1, hostPath).Bind(2, static_cast<std::int64_t>(attributes)).Step();
}

void ForgetAttributes(const Machine& machine, const std::string& hostPath) {
    Database& db = Open(machine);
    // Deletes the path and everything below it: "/a/b" takes "/a/b" and "/a/b/x" but not "/a/bc".
    Statement remove(db, (std::string("DELETE FROM file_attributes WHERE ") + kBelow).c_str());
    remove.Bind(1, hostPath).Step();
}

void MoveAttributes(const Machine& machine, const std::string& fromHostPath, const std::string& toHostPath) {
    Database& db = Open(machine);
    // Both steps run in one write transaction. IMMEDIATE takes the write lock at the start rather
    // than at the first write.
    db.Exec("BEGIN IMMEDIATE");
    try {
        // Rows already at or below the target are removed first, so the renamed paths cannot
        // collide with them on the primary key.
        Statement clear(db, (std::string("DELETE FROM file_attributes WHERE ") + kBelow).c_str());
        clear.Bind(1, toHostPath).Step();
        // Replaces the prefix: moving "/a" to "/b" turns "/a/x" into "/b" followed by
        // substr("/a/x", 3), which gives "/b/x".
        Statement move(db, (std::string("UPDATE file_attributes SET path = ?2 || substr(path, length(?1) + 1) WHERE ") +
                            kBelow).c_str());
        move.Bind(1, fromHostPath).Bind(2, toHostPath).Step();
        db.Exec("COMMIT");
    } catch (...) {
        // Errors from the rollback are ignored, so the first exception is the one rethrown.
        sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void AddPendingOperation(const Machine& machine, const PendingOperation& operation) {
    Database& db = Open(machine);
    Statement insert(db, "INSERT INTO pending_operations (source, target, flags) VALUES (?1, ?2, ?3)");
    // ?2 is bound separately, so a missing target is stored as NULL.
    insert.Bind(1, operation.source).Bind(3, static_cast<std::int64_t>(operation.flags));
    if (operation.target) {
        insert.Bind(2, *operation.target);
    } else {
        insert.BindNull(2);
    }
    insert.Step();
}

std::vector<PendingOperation> PendingOperations(const Machine& machine) {
    Database& db = Open(machine);
    // Ordered by id, which AUTOINCREMENT keeps rising, so operations come back in the order they
    // were added.
    Statement select(db, "SELECT source, target, flags, id FROM pending_operations ORDER BY id");
    std::vector<PendingOperation> out;
    while (select.Step()) {
        PendingOperation op;
        op.source = select.Text(0);
        if (!select.IsNull(1)) op.target = select.Text(1);
        op.flags = static_cast<std::uint32_t>(select.Int(2));
        op.id = select.Int(3);
        out.push_back(std::move(op));
    }
    return out;
}

void ClearPendingOperations(const Machine& machine, std::int64_t lastId) {
    Database& db = Open(machine);
    // Deleting up to the last id read, rather than everything, keeps operations added after
    // PendingOperations was called.
    Statement remove(db, "DELETE FROM pending_operations WHERE id <= ?1");
    remove.Bind(1, lastId).Step();
}

}  // namespace win
