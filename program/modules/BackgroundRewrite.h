#pragma once
// Rewrites of the files an alert's answer changes (the allowed and blocked lists, the hosts file)
// run on a thread of their own while the calling (UI) thread keeps dispatching its messages: the
// flush to disk of a rewrite can take a second on a busy disk, and the window must not stand
// still that long. The caller still returns only once the file is written, so what it reads next
// is what it wrote.
//
// A message handled meanwhile may start a rewrite of its own; a routine that reads a file,
// changes it and writes it back calls WaitForRewrites before it reads, so that no two rewrites
// lose each other's lines.
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace vantrell {

// Returns once no rewrite is under way, dispatching the thread's messages meanwhile.
void WaitForRewrites();

// What the other thread calls to write the file.
using FileRewriter = std::function<bool(const std::string& fileName, std::string_view content, std::error_code& error)>;

// `write` (win::WriteWholeFile when empty) of the machine's file `fileName` with `content` on
// another thread; dispatches the calling thread's messages until it is done and gives its result.
bool RewriteFileWith(const FileRewriter& write, const std::string& fileName, std::string content,
                     std::error_code& error);
// The same with win::WriteWholeFile.
bool RewriteFile(const std::string& fileName, std::string content, std::error_code& error);

}  // namespace vantrell
