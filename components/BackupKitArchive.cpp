/*
 * Writes and reads the kit's zip archives through libzip, reaching both the archive file and each
 * backed-up file only through descriptors the kit opens itself. The writer is used as Open, then
 * AddFile and AddText, then Commit, and Discard undoes any stage. On Commit the zip is closed into
 * a temporary, which is the step where every entry is read, compressed and AES-256 encrypted.
 * Every expected entry is then read back against its size and MD5, and only after that is the file
 * flushed and put in place. The reader refuses any archive holding an entry that is not AES-256
 * encrypted, and streams entries to a sink while checking them.
 */
#include "components/BackupKitArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>

#include <map>

#include "common/Md5.h"
#include "components/BackupKitStatus.h"
#include "os/files/SafeWrite.h"
#include "os/machine/Paths.h"
#include "os/types/WinError.h"

namespace vantrell::backupkit {

namespace {

// Handed to the file replacement to mark the temporary's name.
constexpr char kTempMarker[] = ".bk-";
// What the temporary name puts between the marker and the writer's process number.
constexpr char kTempPid[] = ".bk-.tmp-";

std::string ZipErrorText(zip_error_t* error) {
    return zip_error_strerror(error);
}

std::string ArchiveErrorText(zip* archive) {
    return zip_error_strerror(zip_get_error(archive));
}

// The archive file itself, as libzip reads and writes it: a descriptor the kit opened (for a new
// archive, its temporary in the archive's folder), never a name libzip would open.
struct ArchiveFile {
    win::FileDescriptor fd;
    bool writable = false;
    zip_uint64_t readAt = 0;
    zip_uint64_t writeAt = 0;
    zip_error_t error;
};

bool SizeOf(ArchiveFile& file, zip_uint64_t& size) {
    struct stat st {};
    // The size is asked of the descriptor each time, so seeks and stats see what has been written
    // so far.
    if (::fstat(file.fd.Get(), &st) != 0) {
        zip_error_set(&file.error, ZIP_ER_READ, errno);
        return false;
    }
    size = static_cast<zip_uint64_t>(st.st_size);
    return true;
}

// Records the libzip code together with the errno of the failed call; ZIP_SOURCE_ERROR later hands
// both to libzip.
zip_int64_t Failed(ArchiveFile& file, int code) {
    zip_error_set(&file.error, code, errno);
    return -1;
}

// The libzip source over ArchiveFile. Reads and writes go to one descriptor at separate read and
// write offsets, and the file is never renamed or removed here.
zip_int64_t UseArchiveFile(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* file = static_cast<ArchiveFile*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            file->readAt = 0;
            return 0;
        case ZIP_SOURCE_READ:
            for (;;) {
                // pread leaves the descriptor's own position alone, so reading and writing never
                // disturb each other; 0 bytes means end of file, and an interrupted call is
                // retried.
                const ssize_t got = ::pread(file->fd.Get(), data, length, static_cast<off_t>(file->readAt));
                if (got >= 0) {
                    file->readAt += static_cast<zip_uint64_t>(got);
                    return got;
                }
                if (errno != EINTR) return Failed(*file, ZIP_ER_READ);
            }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            zip_uint64_t size = 0;
            if (!SizeOf(*file, size)) return -1;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(*st);
        }
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_SEEK_WRITE: {
            zip_uint64_t size = 0;
            if (!SizeOf(*file, size)) return -1;
            zip_uint64_t& at = command == ZIP_SOURCE_SEEK ? file->readAt : file->writeAt;
            // libzip's helper checks the target against the current size; a target out of range
            // fails without moving the offset.
            const zip_int64_t to = zip_source_seek_compute_offset(at, size, data, length, &file->error);
            if (to < 0) return -1;
            at = static_cast<zip_uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(file->readAt);
        case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(file->writeAt);
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
            // The writer owns the file's name: starting over, dropping or removing it is emptying it.
            file->writeAt = 0;
            if (::ftruncate(file->fd.Get(), 0) != 0) return Failed(*file, ZIP_ER_WRITE);
            return 0;
        case ZIP_SOURCE_WRITE: {
            const auto* bytes = static_cast<const char*>(data);
            // Loops until the whole block is written, since pwrite may write only part of it; an
            // interrupted call is retried.
            for (zip_uint64_t done = 0; done < length;) {
                const ssize_t put = ::pwrite(file->fd.Get(), bytes + done, length - done,
                                             static_cast<off_t>(file->writeAt + done));
                if (put < 0) {
                    if (errno == EINTR) continue;
                    return Failed(*file, ZIP_ER_WRITE);
                }
                done += static_cast<zip_uint64_t>(put);
            }
            // The write offset moves only once the whole block is in the file, so a failed write
            // leaves it where the block began.
            file->writeAt += length;
            return static_cast<zip_int64_t>(length);
        }
        case ZIP_SOURCE_COMMIT_WRITE: return 0;  // put in place by the writer once checked
        case ZIP_SOURCE_ACCEPT_EMPTY: return 0;  // an empty file is no archive
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&file->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&file->error);
            delete file;
            return 0;
        // libzip treats the source as writable only when the write commands are listed, so a
        // reader's archive can never be written.
        case ZIP_SOURCE_SUPPORTS:
            return file->writable
                       ? zip_source_make_command_bitmap(
                             ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                             ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                             ZIP_SOURCE_ACCEPT_EMPTY, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                             ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                             ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1)
                       : zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                        ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                        ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                                                        ZIP_SOURCE_ACCEPT_EMPTY, -1);
        default:
            zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// Opens the archive on `fd` (taken over, closed on failure) with `flags`; null with `code` set.
zip* OpenArchiveFile(win::FileDescriptor fd, bool writable, int flags, int& code) {
    // From here the state belongs to the source. It is deleted either just below, when no source
    // was made, or by ZIP_SOURCE_FREE.
    auto* file = new ArchiveFile{std::move(fd), writable, 0, 0, {}};
    zip_error_init(&file->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(UseArchiveFile, file, &error);
    zip* archive = nullptr;
    if (source == nullptr) {
        zip_error_fini(&file->error);
        delete file;
    } else if ((archive = zip_open_from_source(source, flags, &error)) == nullptr) {
        // Freeing the source runs ZIP_SOURCE_FREE, which deletes the state and closes the
        // descriptor with it.
        zip_source_free(source);
    }
    // The code is ZIP_ER_OK, which is 0, when the archive opened.
    code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    return archive;
}

// A machine file that the archive reads when it is written: opened then, by its Windows path, on the
// machine's one road, so a link swapped in on its path since it was gathered is refused, never read.
struct MachineFileSource {
    std::string windowsPath;
    std::uint64_t size = 0;
    std::string* refused = nullptr;  // the writer's note of a file refused for a link on its path
    // -1 while the file is not open.
    int fd = -1;
    zip_error_t error;
};

zip_int64_t ReadMachineFile(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<MachineFileSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            // The file is opened only now, while zip_close writes the archive, not when AddFile
            // was called.
            source->fd = win::OpenMachineFile(source->windowsPath, O_RDONLY);
            if (source->fd < 0) {
                // Only the first path refused with access denied is noted, so the error names the
                // first such item; every failed open still fails the entry, with EACCES.
                if (win::GetLastError() == win::ERROR_ACCESS_DENIED && source->refused->empty())
                    *source->refused = source->windowsPath;
                zip_error_set(&source->error, ZIP_ER_OPEN, EACCES);
                return -1;
            }
            return 0;
        case ZIP_SOURCE_READ: {
            for (;;) {
                const ssize_t got = ::read(source->fd, data, length);
                if (got >= 0) return got;
                if (errno == EINTR) continue;
                zip_error_set(&source->error, ZIP_ER_READ, errno);
                return -1;
            }
        }
        case ZIP_SOURCE_CLOSE:
            if (source->fd >= 0) ::close(source->fd);
            source->fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // Reports the size gathered before the write, not one read from the file.
            st->size = source->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, data, length);
        case ZIP_SOURCE_FREE:
            if (source->fd >= 0) ::close(source->fd);
            zip_error_fini(&source->error);
            delete source;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source->error, ZIP_ER_INVAL, 0);
            return -1;
    }
}

}  // namespace

bool IsMachinePath(std::string_view windowsPath) {
    const auto normal = win::NormalizeWindowsPath(windowsPath);
    // Only a path that normalizes to drive C counts as the machine's; a path that does not
    // normalize is refused.
    return normal && (*normal)[0] == 'C';
}

std::string Md5OfText(std::string_view text) {
    Md5Digest md5;
    md5.Update(text.data(), text.size());
    return md5.Final();
}

// ---- writer ----

ArchiveWriter::~ArchiveWriter() { Discard(); }

void ArchiveWriter::Discard() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
    // After Discard the writer holds no archive, so AddFile and AddText return false and Commit
    // returns kStatusNoJob until Open is called again.
    file_.reset();  // removes the temporary
    folder_ = win::MachineFolder();
    texts_.clear();
    refused_.clear();
}

void ArchiveWriter::RemoveStaleTemporaries(const win::MachineFolder& folder) {
    // Ours are "." + name + ".bk-.tmp-PID-N" (and, from older versions, libzip's own temporary
    // beside that, the same with a suffix), whatever the name.
    for (const win::MachineFolder::Entry& entry : folder.List()) {
        const std::string& name = entry.name;
        // Only names beginning with '.' and longer than one character are looked at; rfind finds
        // the last marker in the name.
        const size_t marker = name.size() > 1 && name[0] == '.' ? name.rfind(kTempPid) : std::string::npos;
        // The offset handed over is just past the marker, where the process number begins; only
        // regular files are removed.
        if (marker != std::string::npos &&
            win::IsTempOfEndedProcess(name, marker + std::string_view(kTempPid).size()) && S_ISREG(entry.info.st_mode))
            folder.RemoveFile(name);
    }
}

long ArchiveWriter::Open(const win::MachineFolder& folder, const std::string& name, std::string password,
                         int level, std::string& error) {
    // Each Open starts from nothing, dropping any archive still being written.
    Discard();
    password_ = std::move(password);
    level_ = level;
    // Private whatever the umask; the temporary's name is taken with O_EXCL, so no other file is
    // ever overwritten, and a killed run's is found by the sweep.
    folder_ = folder.Reopen();
    file_ = std::make_unique<win::MachineFileReplacement>(folder, name, kTempMarker);
    if (!folder_.IsOpen() || file_->Fd() < 0) {
        error = "cannot create a file in " + folder.Path() + " (error " + std::to_string(win::GetLastError()) + ")";
        Discard();
        return kStatusCannotWrite;
    }
    int code = 0;
    // The archive's source gets its own duplicate of the temporary's descriptor, closed on exec.
    // file_ keeps the original for the flush and the rename in Commit.
    archive_ = OpenArchiveFile(win::FileDescriptor(::fcntl(file_->Fd(), F_DUPFD_CLOEXEC, 0)), true, ZIP_TRUNCATE, code);
    if (archive_ == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = "cannot start the archive: " + ZipErrorText(&ze);
        zip_error_fini(&ze);
        Discard();
        return kStatusCannotWrite;
    }
    return kStatusOk;
}

bool ArchiveWriter::Configure(std::int64_t index, std::string& error) {
    const zip_uint64_t i = static_cast<zip_uint64_t>(index);
    // Level 0 stores the entry uncompressed; any other level deflates at that level. Every entry
    // is encrypted with the job's password.
    const bool ok = zip_set_file_compression(archive_, i, level_ == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                             static_cast<zip_uint32_t>(level_)) == 0 &&
                    zip_file_set_encryption(archive_, i, ZIP_EM_AES_256, password_.c_str()) == 0;
    if (!ok) error = "cannot set up an entry: " + ArchiveErrorText(archive_);
    return ok;
}

bool ArchiveWriter::AddSource(const std::string& entry, zip_source* source, std::string& error) {
    const zip_int64_t index = zip_file_add(archive_, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // zip_file_add leaves a source it could not add to the caller, so it is freed here.
        zip_source_free(source);
        error = "cannot add " + entry + ": " + ArchiveErrorText(archive_);
        return false;
    }
    return Configure(index, error);
}

bool ArchiveWriter::AddFile(const std::string& entry, const std::string& windowsFile, std::uint64_t size,
                            std::string& error) {
    if (archive_ == nullptr) return false;
    auto* state = new MachineFileSource;
    state->windowsPath = windowsFile;
    state->size = size;
    state->refused = &refused_;
    zip_error_init(&state->error);
    // The source is tied to the archive, which frees it, and the state with it, through
    // ZIP_SOURCE_FREE.
    zip_source_t* source = zip_source_function(archive_, ReadMachineFile, state);
    if (source == nullptr) {
        zip_error_fini(&state->error);
        delete state;
        error = "cannot read " + windowsFile + ": " + ArchiveErrorText(archive_);
        return false;
    }
    return AddSource(entry, source, error);
}

bool ArchiveWriter::AddText(const std::string& entry, std::string content, std::string& error) {
    if (archive_ == nullptr) return false;
    const std::string& kept = texts_.emplace_back(std::move(content));
    // With 0 for freep, the buffer source reads `kept` in place rather than a copy. The text must
    // therefore last until zip_close, and texts_ is cleared only after it.
    zip_source_t* source = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    if (source == nullptr) {
        error = "cannot add " + entry + ": " + ArchiveErrorText(archive_);
        return false;
    }
    return AddSource(entry, source, error);
}

long ArchiveWriter::Commit(const std::vector<ExpectedEntry>& expected, std::string& error) {
    if (archive_ == nullptr) {
        error = "no archive was started";
        return kStatusNoJob;
    }
    // This is where every machine file is first opened and read, so a file that cannot be opened
    // fails the close.
    if (zip_close(archive_) != 0) {
        // A file that a link took the place of since it was gathered is a failed item, not a
        // folder that cannot take the archive.
        const bool refused = !refused_.empty();
        error = refused ? "Refused to back up a path through a link: " + refused_
                        : "cannot write the archive: " + ArchiveErrorText(archive_);
        Discard();
        return refused ? kStatusItemUnreadable : kStatusCannotWrite;
    }
    // A successful zip_close has already freed the archive.
    archive_ = nullptr;
    texts_.clear();

    // Read everything back before the archive takes its place.
    long status = kStatusOk;
    {
        ArchiveReader reader;
        status = reader.Open(win::FileDescriptor(::fcntl(file_->Fd(), F_DUPFD_CLOEXEC, 0)), password_, error);
        // The count catches entries beyond those expected. Each expected entry must then be
        // present and read back, with no sink, to its recorded size and digest.
        if (status == kStatusOk && reader.EntryNames().size() != expected.size()) {
            error = "the archive holds " + std::to_string(reader.EntryNames().size()) + " entries, not " +
                    std::to_string(expected.size());
            status = kStatusCheckFailed;
        }
        for (const ExpectedEntry& e : expected) {
            // Stops at the first failure, including a count mismatch found above.
            if (status != kStatusOk) break;
            if (!reader.Has(e.name)) {
                error = "the archive lacks " + e.name;
                status = kStatusCheckFailed;
                break;
            }
            status = reader.ReadEntry(e.name, e.size, e.md5, nullptr, error);
        }
    }
    if (status != kStatusOk) {
        Discard();
        // Any read-back failure, whatever status the reader gave, becomes a failed check, and the
        // temporary is dropped.
        return kStatusCheckFailed;
    }
    // The data is flushed before the archive takes its final name, so that name never points at an
    // unflushed file.
    if (::fsync(file_->Fd()) != 0) {
        error = "cannot flush the archive";
        Discard();
        return kStatusCannotWrite;
    }
    if (!file_->Commit()) {
        error = "cannot put the archive in place (error " + std::to_string(win::GetLastError()) + ")";
        Discard();
        return kStatusCannotWrite;
    }
    // Syncing the folder keeps the rename itself.
    folder_.Sync();
    Discard();
    return kStatusOk;
}

// ---- reader ----

ArchiveReader::~ArchiveReader() {
    if (archive_ != nullptr) zip_discard(archive_);
}

bool ArchiveReader::Has(const std::string& entry) const {
    // A linear scan over the names in archive order.
    for (const std::string& n : names_)
        if (n == entry) return true;
    return false;
}

long ArchiveReader::Open(std::string_view windowsArchive, const std::string& password, std::string& error) {
    // A file that does not open is reported as not found.
    win::FileDescriptor archive(win::OpenMachineFile(windowsArchive, O_RDONLY));
    if (archive.Get() < 0) {
        error = "no archive " + std::string(windowsArchive);
        return kStatusArchiveNotFound;
    }
    return Open(std::move(archive), password, error);
}

long ArchiveReader::Open(win::FileDescriptor archive, const std::string& password, std::string& error) {
    // A reader may be opened again; the earlier archive and its names are dropped first.
    if (archive_ != nullptr) zip_discard(archive_);
    archive_ = nullptr;
    names_.clear();
    if (archive.Get() < 0) {
        error = "no archive";
        return kStatusArchiveNotFound;
    }
    int code = 0;
    // ZIP_CHECKCONS has libzip check the zip structure's consistency while opening.
    archive_ = OpenArchiveFile(std::move(archive), false, ZIP_RDONLY | ZIP_CHECKCONS, code);
    if (archive_ == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = "not a readable archive: " + ZipErrorText(&ze);
        zip_error_fini(&ze);
        // Only libzip's "no such file" becomes not found; every other open failure counts as a
        // damaged archive.
        return code == ZIP_ER_NOENT ? kStatusArchiveNotFound : kStatusNotAnArchive;
    }
    // zip_fopen later uses this default password for each entry; nothing is decrypted here.
    if (zip_set_default_password(archive_, password.c_str()) != 0) {
        error = "cannot set the password";
        return kStatusNotAnArchive;
    }
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0) {
            error = "unreadable entry " + std::to_string(i);
            return kStatusNotAnArchive;
        }
        // One entry without AES-256, or with no known method, refuses the whole archive, so
        // nothing unencrypted is ever read from it.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || st.encryption_method != ZIP_EM_AES_256) {
            error = std::string("entry not encrypted as the kit writes it: ") + st.name;
            return kStatusNotAnArchive;
        }
        names_.emplace_back(st.name);
    }
    return kStatusOk;
}

long ArchiveReader::ReadEntry(const std::string& entry, std::uint64_t maxSize, const std::string& md5,
                              const std::function<bool(const char*, size_t)>& sink, std::string& error,
                              std::uint64_t* sizeOut) {
    if (archive_ == nullptr) return kStatusNotAnArchive;
    zip_file_t* file = zip_fopen(archive_, entry.c_str(), 0);
    if (file == nullptr) {
        const int code = zip_error_code_zip(zip_get_error(archive_));
        error = "cannot open " + entry + ": " + ArchiveErrorText(archive_);
        zip_error_clear(archive_);
        // A wrong or missing password can show up as soon as the entry opens.
        if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD) return kStatusWrongPassword;
        return kStatusNotAnArchive;
    }
    Md5Digest digest;
    std::uint64_t total = 0;
    // Read in 64 KiB pieces, so an entry is never held whole.
    std::vector<char> buffer(1 << 16);
    long status = kStatusOk;
    while (true) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file));
            error = "cannot read " + entry + ": " + zip_file_strerror(file);
            status = code == ZIP_ER_WRONGPASSWD ? kStatusWrongPassword : kStatusNotAnArchive;
            break;
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // maxSize bounds the entry even without a digest. With maxSize 100, the piece that brings
        // the total past 100 stops the read before it reaches the sink or the digest.
        if (total > maxSize) {
            error = entry + " is larger than it should be";
            status = kStatusNotAnArchive;
            break;
        }
        digest.Update(buffer.data(), static_cast<size_t>(n));
        // A sink that returns false stops the read as a write failure; with a null sink the entry
        // is only checked.
        if (sink && !sink(buffer.data(), static_cast<size_t>(n))) {
            error = "stopped writing " + entry;
            status = kStatusCannotWrite;
            break;
        }
    }
    zip_fclose(file);
    if (status != kStatusOk) return status;
    // With a digest, the size must be exactly maxSize and the MD5 must match. An empty md5 keeps
    // only the upper bound.
    if (!md5.empty() && (total != maxSize || digest.Final() != md5)) {
        error = entry + " does not match its recorded size and digest";
        return kStatusNotAnArchive;
    }
    // Written only on success.
    if (sizeOut != nullptr) *sizeOut = total;
    return kStatusOk;
}

long ArchiveReader::ReadText(const std::string& entry, std::uint64_t maxSize, const std::string& md5,
                             std::string& out, std::string& error) {
    out.clear();
    // On failure `out` keeps whatever was read before it.
    return ReadEntry(
        entry, maxSize, md5,
        [&](const char* data, size_t size) {
            out.append(data, size);
            return true;
        },
        error);
}

}  // namespace vantrell::backupkit
