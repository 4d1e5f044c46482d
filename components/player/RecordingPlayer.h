#pragma once
// A player without a screen for tests: it keeps variables and frames as a movie would, records
// every call in order, and lets the test send the movie's commands.
#include <map>
#include <vector>

#include "components/player/MoviePlayer.h"

namespace vantrell::player {

class RecordingPlayer : public MoviePlayer {
public:
    struct Call {
        std::string what;  // "LoadMovie", "SetVariable", "TGotoFrame", "TPlay"
        std::string target;
        std::string value;
        bool operator==(const Call&) const = default;
    };

    bool LoadMovie(int layer, const std::string& url) override;
    void SetVariable(const std::string& name, const std::string& value) override;
    std::string GetVariable(const std::string& name) const override;
    void TGotoFrame(const std::string& target, int frame) override;
    void TPlay(const std::string& target) override;
    int TCurrentFrame(const std::string& target) const override;
    win::HWND Hwnd() const override { return 0; }

    // A clip as the movie would declare it (frames 0 .. frameCount-1, stops among them).
    void DeclareClip(const std::string& target, int frameCount, std::vector<int> stops = {});
    // Sends a command as the movie would.
    void Inject(const std::string& command, const std::string& args = "") { RaiseFSCommand(command, args); }

    const std::vector<Call>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    struct Clip {
        int frame = 0;
        int frameCount = 0;
        std::vector<int> stops;
        bool declared = false;
    };
    std::map<std::string, std::string> variables_;
    std::map<std::string, Clip> clips_;
    std::vector<Call> calls_;
};

}  // namespace vantrell::player
