#pragma once
// The backup kit's archive file: a zip written with libzip, every entry AES-256 encrypted under
// the archive password. The writer builds it under a temporary name in the archive's folder held
// open, reads it back and checks every entry, and only then renames it into place there. libzip
// never opens a file by name: it writes and reads the kit's descriptors.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/road/FileDescriptor.h"
#include "os/files/MachineFiles.h"

struct zip;
struct zip_source;

namespace vantrell::backupkit {

// Whether `windowsPath` is written as a path of the machine's drive C: (nothing is looked up).
bool IsMachinePath(std::string_view windowsPath);

// The MD5 of a text, as 32 lower-case hexadecimal digits.
std::string Md5OfText(std::string_view text);

// What an entry must hold for the archive to pass the check.
struct ExpectedEntry {
    std::string name;
    std::uint64_t size = 0;
    std::string md5;
};

class ArchiveWriter {
public:
    ArchiveWriter() = default;
    ~ArchiveWriter();  // an archive never committed leaves nothing behind
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Starts the archive that will become `name` in `folder`. `level` 0 stores, 1-9 deflate.
    // Returns a status of BackupKitStatus.h.
    long Open(const win::MachineFolder& folder, const std::string& name, std::string password, int level,
              std::string& error);
    // The content is read from the machine's file `windowsFile` (of `size` bytes) when the archive is
    // written, opened then on the machine's one road: a link anywhere on its path fails the write.
    bool AddFile(const std::string& entry, const std::string& windowsFile, std::uint64_t size, std::string& error);
    bool AddText(const std::string& entry, std::string content, std::string& error);
    // Writes the archive, reads every entry back against `expected` (which must name every entry)
    // and renames it into place over any archive of that name. On any failure nothing is left:
    // no temporary file and no archive at `target` (an older archive there stays as it was).
    long Commit(const std::vector<ExpectedEntry>& expected, std::string& error);

    // Temporary files of this kit in an archive folder that a killed run left behind, of any
    // archive's name; a file of a process still running stays.
    static void RemoveStaleTemporaries(const win::MachineFolder& folder);

private:
    // Adds `source` (taken over, freed on failure) as `entry`, then sets its compression and cipher.
    bool AddSource(const std::string& entry, zip_source* source, std::string& error);
    bool Configure(std::int64_t index, std::string& error);
    void Discard();

    zip* archive_ = nullptr;
    win::MachineFolder folder_;
    std::unique_ptr<win::MachineFileReplacement> file_;  // the archive being written
    std::string password_;
    int level_ = 9;
    std::deque<std::string> texts_;  // kept alive until the archive is written
    std::string refused_;             // a file refused for a link on its path when it was read
};

class ArchiveReader {
public:
    ArchiveReader() = default;
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens the archive read from `archive` (a descriptor open for reading, taken over) and checks
    // its zip structure; every entry must be AES-256 encrypted. Returns kStatusOk,
    // kStatusArchiveNotFound (no descriptor) or kStatusNotAnArchive.
    long Open(win::FileDescriptor archive, const std::string& password, std::string& error);
    // The same for the machine's file `windowsArchive`, opened on the machine's one road (a link on
    // its path or in its place: kStatusArchiveNotFound).
    long Open(std::string_view windowsArchive, const std::string& password, std::string& error);
    const std::vector<std::string>& EntryNames() const { return names_; }
    bool Has(const std::string& entry) const;

    // Reads an entry, giving its content in pieces to `sink` (which may stop the read by
    // answering false) and checking it against `expected` size and MD5 (empty md5: not checked;
    // `maxSize` bounds what is read). Returns kStatusOk, kStatusWrongPassword or
    // kStatusNotAnArchive (damaged, or not what was expected).
    long ReadEntry(const std::string& entry, std::uint64_t maxSize, const std::string& md5,
                   const std::function<bool(const char*, size_t)>& sink, std::string& error,
                   std::uint64_t* sizeOut = nullptr);
    long ReadText(const std::string& entry, std::uint64_t maxSize, const std::string& md5, std::string& out,
                  std::string& error);

private:
    zip* archive_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace vantrell::backupkit
