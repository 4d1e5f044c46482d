#pragma once
// The scripting runtime's file-system object and its text streams, on Windows paths of the machine.
// Failures raise win::RuntimeError with the run-time error numbers scripts see (53 file not found,
// 58 file already exists, 62 input past end of file, 70 permission denied, 76 path not found).
#include <memory>
#include <string>
#include <string_view>

#include "os/types/RuntimeError.h"
#include "os/types/WinTypes.h"

namespace win {

constexpr int ForReading = 1;
constexpr int ForWriting = 2;
constexpr int ForAppending = 8;

// An ANSI text file opened for reading, writing or appending. Copies share one stream, as object
// references do; the stream closes when Close is called or the last copy goes.
class TextStream {
public:
    TextStream() = default;

    // One line without its end (CR LF, LF or a lone CR).
    std::string ReadLine();
    // The rest of the file as it is.
    std::string ReadAll();
    bool AtEndOfStream();
    void Write(std::string_view text);
    // The text and CR LF.
    void WriteLine(std::string_view text = {});
    void Close();

    struct Impl;

private:
    friend class FileSystemObject;
    explicit TextStream(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    Impl& Open();
    std::shared_ptr<Impl> impl_;
};

class Folder {
public:
    const std::string& Path() const { return path_; }
    std::string Name() const;
    // Bytes of every file in the folder and below it; directory symlinks are not followed.
    ULONGLONG Size() const;

private:
    friend class FileSystemObject;
    explicit Folder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

class FileSystemObject {
public:
    // True only for a file (not a folder); false for an empty or malformed path.
    bool FileExists(std::string_view path) const;
    bool FolderExists(std::string_view path) const;

    // Path texts only; the file system is not asked.
    std::string GetFileName(std::string_view path) const;
    std::string GetParentFolderName(std::string_view path) const;
    std::string GetExtensionName(std::string_view path) const;
    std::string GetBaseName(std::string_view path) const;
    std::string BuildPath(std::string_view path, std::string_view name) const;
    // The last name of the path and its extension, as views into it: for callers that ask it of
    // every file they list.
    static std::string_view FileNameIn(std::string_view path);
    static std::string_view ExtensionIn(std::string_view path);

    // `source` may hold wildcards in its last part; a `destination` ending in "\" is a folder.
    void CopyFile(const std::string& source, const std::string& destination, bool overwrite = true) const;
    // Wildcards in the last part delete every match. Without `force` a read-only file raises 70 and
    // nothing is deleted.
    void DeleteFile(const std::string& path, bool force = false) const;
    // The folder with everything in it; wildcards in the last part as for DeleteFile.
    void DeleteFolder(const std::string& path, bool force = false) const;
    Folder CreateFolder(const std::string& path) const;
    Folder GetFolder(const std::string& path) const;

    TextStream OpenTextFile(const std::string& path, int ioMode = ForReading, bool create = false) const;
    TextStream CreateTextFile(const std::string& path, bool overwrite = true) const;
};

}  // namespace win
