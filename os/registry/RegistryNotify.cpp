// Change notification: waiters of this process are woken by the write itself; waiters of other
// processes' writes by one watcher thread per store, which reads the change log whenever the
// database files change.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>

#include "os/registry/Registry.h"
#include "os/registry/internal/RegistryStore.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace win {

namespace reg {

namespace {

// A missed inotify event costs at most this long.
constexpr int kWatchPollMs = 1000;
// A commit shows in the database file before it shows to readers (the shared-memory index is not
// watched), so after a file event the log is read again a few times, this often.
constexpr int kRecheckMs = 5;
constexpr int kRechecks = 20;

}  // namespace

void Store::AddRegistration(Registration registration) {
    std::lock_guard lock(regMutex_);
    if (!watcher_.joinable() && !watcherStopped_) {
        stopFd_ = eventfd(0, EFD_CLOEXEC);
        if (stopFd_ >= 0) {
            // Watching starts before the caller goes on, so no write after this call is missed.
            const int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            if (in >= 0)
                inotify_add_watch(in, file_.parent_path().c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO);
            const std::int64_t since = registration.sinceId;
            watcher_ = std::thread([this, since, in] { WatchLoop(since, in); });
        }
    }
    registrations_.push_back(std::move(registration));
}

void Store::CancelRegistration(const Event* event) {
    std::lock_guard lock(regMutex_);
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [&](const Registration& r) { return r.event.get() == event; }),
                         registrations_.end());
}

void Store::StopWatcher() {
    std::thread watcher;
    {
        std::lock_guard lock(regMutex_);
        watcherStopped_ = true;
        watcher = std::move(watcher_);
    }
    if (watcher.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(stopFd_, &one, sizeof one);
        watcher.join();
    }
    std::lock_guard lock(regMutex_);
    if (stopFd_ >= 0) {
        close(stopFd_);
        stopFd_ = -1;
    }
}

void Store::Shutdown() {
    StopWatcher();
    StopCheckpointer();
    std::lock_guard lock(regMutex_);
    registrations_.clear();
}

void Store::WatchLoop(std::int64_t lastSeen, int in) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        if (in >= 0) close(in);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, lpath, kind FROM changes WHERE id > ?1 ORDER BY id", -1, &query, nullptr);
    sqlite3_stmt* first = nullptr;
    sqlite3_prepare_v2(db, "SELECT min(id) FROM changes", -1, &first, nullptr);
    int rechecks = kRechecks;
    for (;;) {
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {in, POLLIN, 0}};
        const int ready = poll(fds, in >= 0 ? 2 : 1, rechecks > 0 ? kRecheckMs : kWatchPollMs);
        if (ready > 0 && (fds[0].revents & POLLIN)) break;
        if (rechecks > 0) --rechecks;
        if (in >= 0 && (fds[1].revents & POLLIN)) {
            char buffer[4096];
            while (read(in, buffer, sizeof buffer) > 0) {
            }
            rechecks = kRechecks;
        }
        {
            std::lock_guard lock(regMutex_);
            if (registrations_.empty()) continue;
        }
        if (query == nullptr || first == nullptr) continue;
        std::vector<Change> changes;
        bool gap = false;
        if (sqlite3_step(first) == SQLITE_ROW) gap = sqlite3_column_int64(first, 0) > lastSeen + 1;
        sqlite3_reset(first);
        sqlite3_bind_int64(query, 1, lastSeen);
        while (sqlite3_step(query) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
            changes.push_back(Change{sqlite3_column_int64(query, 0), text == nullptr ? "" : text,
                                     static_cast<DWORD>(sqlite3_column_int64(query, 2))});
        }
        sqlite3_reset(query);
        if (changes.empty()) continue;
        // Entries dropped from the log before this thread read them: wake everyone to look again.
        if (gap) {
            std::vector<std::shared_ptr<Event>> wake;
            {
                std::lock_guard lock(regMutex_);
                for (auto& r : registrations_) wake.push_back(r.event);
                registrations_.clear();
            }
            for (auto& e : wake) e->Set();
        } else {
            Signal(changes);
        }
        lastSeen = changes.back().id;
    }
    if (in >= 0) close(in);
    sqlite3_finalize(query);
    sqlite3_finalize(first);
    sqlite3_close(db);
}

}  // namespace reg

namespace {

thread_local HANDLE tNotifyStopEvent = nullptr;

}  // namespace

void SetRegNotifyStopEvent(HANDLE stopEvent) { tNotifyStopEvent = stopEvent; }

LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD notifyFilter, HANDLE event, BOOL asynchronous) {
    if (asynchronous && event == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    if ((notifyFilter & 0xF) == 0) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    try {
        reg::OpenedKey k;
        if (DWORD rc = reg::ResolveKey(key, k)) return static_cast<LONG>(rc);
        if (!(k.access & KEY_NOTIFY)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
        std::shared_ptr<Event> signal;
        if (event != nullptr) {
            signal = LookupHandleAs<Event>(event);
            if (!signal) return static_cast<LONG>(ERROR_INVALID_HANDLE);
        } else {
            signal = std::make_shared<Event>(true, false);
        }
        reg::Registration r{k.lpath, watchSubtree != FALSE, notifyFilter, signal, k.store->LastChangeId(), k.owner};
        k.store->AddRegistration(std::move(r));
        if (asynchronous) return static_cast<LONG>(ERROR_SUCCESS);

        // Waiting: on the registration's own event, or the caller's, and the thread's stop event.
        const HANDLE wake = event != nullptr ? event : RegisterHandle(signal);
        HANDLE handles[2] = {wake, tNotifyStopEvent};
        const DWORD count = tNotifyStopEvent != nullptr && LookupHandle(tNotifyStopEvent) ? 2 : 1;
        const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
        if (event == nullptr) CloseHandle(wake);
        if (waited != WAIT_OBJECT_0) {
            k.store->CancelRegistration(signal.get());
            return static_cast<LONG>(ERROR_OPERATION_ABORTED);
        }
        // A key closed under the wait ends it too.
        if (k.owner != nullptr && !LookupHandle(key)) return static_cast<LONG>(ERROR_OPERATION_ABORTED);
        return static_cast<LONG>(ERROR_SUCCESS);
    } catch (const reg::StoreError&) {
        return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
    } catch (const std::exception&) {
        return static_cast<LONG>(ERROR_CANTOPEN);
    }
}

}  // namespace win
