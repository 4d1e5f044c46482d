/*
 * Every call that changes state is appended to the call log first and then applied to a small
 * model: variables in a map keyed through VariableKey, and clips in a map keyed through ClipPath,
 * each with a current frame and, once declared, a frame count and stops. The reads GetVariable and
 * TCurrentFrame leave the log as it is.
 */
#include "components/player/RecordingPlayer.h"

#include <algorithm>

namespace vantrell::player {

bool RecordingPlayer::LoadMovie(int layer, const std::string& url) {
    // The layer goes in the value field and the url in the target field. Loading always succeeds.
    calls_.push_back({"LoadMovie", url, std::to_string(layer)});
    movie_ = url;
    return true;
}

void RecordingPlayer::SetVariable(const std::string& name, const std::string& value) {
    calls_.push_back({"SetVariable", name, value});
    // Names that give the same VariableKey share one slot, so the later value overwrites the
    // earlier one.
    variables_[VariableKey(name)] = value;
}

std::string RecordingPlayer::GetVariable(const std::string& name) const {
    const auto it = variables_.find(VariableKey(name));
    // A variable that was never set reads as an empty string.
    return it == variables_.end() ? std::string() : it->second;
}

void RecordingPlayer::TGotoFrame(const std::string& target, int frame) {
    calls_.push_back({"TGotoFrame", target, std::to_string(frame)});
    // operator[] creates an undeclared clip at frame 0 for a target not seen before, so after this
    // TCurrentFrame no longer gives -1 for it.
    Clip& clip = clips_[ClipPath(target)];
    // A declared clip with 10 frames goes to 9 for frame 12 and to 0 for frame -3. For an
    // undeclared clip, or one declared with 0 frames, only negatives are raised to 0, so frame 12
    // stays 12.
    clip.frame = clip.declared && clip.frameCount > 0 ? std::clamp(frame, 0, clip.frameCount - 1) : std::max(frame, 0);
}

void RecordingPlayer::TPlay(const std::string& target) {
    calls_.push_back({"TPlay", target, ""});
    Clip& clip = clips_[ClipPath(target)];
    // An undeclared clip has no frames to tell its stops by: it moves on by one.
    clip.frame = clip.declared ? NextStopFrame(clip.frame, clip.frameCount, clip.stops) : clip.frame + 1;
}

int RecordingPlayer::TCurrentFrame(const std::string& target) const {
    const auto it = clips_.find(ClipPath(target));
    // -1 only for a target that no TGotoFrame, TPlay or DeclareClip has touched.
    return it == clips_.end() ? -1 : it->second.frame;
}

void RecordingPlayer::DeclareClip(const std::string& target, int frameCount, std::vector<int> stops) {
    // Declaring sets the count and the stops but leaves the clip's current frame as it was,
    // unclamped.
    Clip& clip = clips_[ClipPath(target)];
    clip.frameCount = frameCount;
    clip.stops = std::move(stops);
    clip.declared = true;
}

}  // namespace vantrell::player
