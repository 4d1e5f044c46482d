#pragma once
// The skin file ("\Main.skn"): named regions that give a window its outline. The format is ours,
// a text file of sections, one per region, each line adding a shape to the region (pixels):
//
//   ; comment
//   [Message_Mask]
//   rect=X,Y,W,H           a rectangle
//   round=X,Y,W,H,R        a rectangle with corners of radius R
//   ellipse=X,Y,W,H        an ellipse in that box
//
// A region is the union of its shapes. Region names compare without case. Unknown keys and lines
// that do not parse are skipped and reported; they never fail the file.
#include <QRegion>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrell::popups {

class Skin {
public:
    // Reads the machine's file `windowsPath`; nullopt when it cannot be read.
    static std::optional<Skin> Load(const std::string& windowsPath);
    static Skin Parse(const std::string& text);

    // The region, or nullopt when the skin has no such region (or an empty one).
    std::optional<QRegion> Region(const std::string& name) const;
    // What could not be understood, one line each ("line 7: ...").
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    std::map<std::string, QRegion> regions_;
    std::vector<std::string> problems_;
};

}  // namespace vantrell::popups
