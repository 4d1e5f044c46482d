#pragma once
// What the program uses of a movie player. A movie is a QML file: "<folder>\Main.swf" plays
// Main.qml beside it. Variables are texts addressed by path ("_root.NumOfScans_N"); setting one
// the movie does not declare creates it. Clips are addressed by path ("_root.largForm") and have
// numbered frames, some marked as stops; playing a clip advances it to its next stop frame. The
// movie talks back through the FSCommand event (command, argument).
#include <functional>
#include <string>
#include <vector>

#include "os/Windows.h"

namespace vantrell::player {

class MoviePlayer {
public:
    using FSCommandHandler = std::function<void(const std::string& command, const std::string& args)>;

    virtual ~MoviePlayer() = default;

    // `url` is a Windows path of the machine. False (and an error shown and logged) when the movie
    // is missing or cannot be played; the variables set so far are kept for the next movie.
    virtual bool LoadMovie(int layer, const std::string& url) = 0;
    virtual void SetVariable(const std::string& name, const std::string& value) = 0;
    // "" for a variable nobody set.
    virtual std::string GetVariable(const std::string& name) const = 0;
    virtual void TGotoFrame(const std::string& target, int frame) = 0;
    virtual void TPlay(const std::string& target) = 0;
    // -1 for a clip the movie does not have and nobody sent to a frame.
    virtual int TCurrentFrame(const std::string& target) const = 0;
    // The player's os/ window (0 for a player without one).
    virtual win::HWND Hwnd() const = 0;
    // The Windows path last loaded.
    const std::string& Movie() const { return movie_; }

    void SetFSCommandHandler(FSCommandHandler handler) { handler_ = std::move(handler); }
    // Raises the FSCommand event as if the movie had sent the command.
    void RaiseFSCommand(const std::string& command, const std::string& args) const {
        if (handler_) handler_(command, args);
    }

protected:
    std::string movie_;

private:
    FSCommandHandler handler_;
};

// The store key of a variable path: "_root.X" and "X" are the same variable.
std::string VariableKey(const std::string& name);
// The clip path in its full form: "_root.a.b" ("a.b" and "_root.a.b" are the same clip).
std::string ClipPath(const std::string& target);
// The Windows path of the QML file a movie path plays ("C:\P\Main.swf" -> "C:\P\Main.qml").
std::string QmlPathOf(const std::string& movieUrl);
// The frame a clip stops at when played from `frame`: the first stop after it, else the last;
// from the last frame it starts over.
int NextStopFrame(int frame, int frameCount, const std::vector<int>& stops);

}  // namespace vantrell::player
