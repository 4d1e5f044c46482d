/*
 * Turns a skin text file into named window outlines. Load reads the file through the machine's
 * file calls and hands the text to Parse, which walks it line by line, remembers the current
 * section and unites each rect, ellipse or round shape into that section's region, recording every
 * rejected line as a numbered problem. Region looks a name up lowercased, as Parse stored it.
 */
#include "components/popups/Skin.h"

#include <QPainterPath>
#include <QPolygon>
#include <cctype>
#include <sstream>

#include "os/files/FileHandles.h"
#include "os/processes/KernelObject.h"
#include "os/types/Text.h"

namespace vantrell::popups {

namespace {

// A skin file may come with CR LF line ends.
constexpr std::string_view kSkinBlanks = " \t\r";

// Comma-separated integers within a sane range; nullopt otherwise.
std::optional<std::vector<int>> Numbers(const std::string& text, std::size_t count) {
    std::vector<int> values;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        part = std::string(win::TrimBlanks(part, kSkinBlanks));
        // Six characters at most keeps every value between -99999 and 999999, so stoi never
        // overflows an int.
        if (part.empty() || part.size() > 6) return std::nullopt;
        for (char c : part)
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-') return std::nullopt;
        try {
            values.push_back(std::stoi(part));
        } catch (...) {
            return std::nullopt;
        }
    }
    // A wrong field count rejects the whole line: "1,2,3" for a rect gives three values where four
    // are needed.
    if (values.size() != count) return std::nullopt;
    return values;
}

QRegion RoundedRegion(int x, int y, int w, int h, int r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    // QRegion takes only integer polygons, so the curved corners are flattened into a polygon
    // first.
    return QRegion(path.toFillPolygon().toPolygon());
}

}  // namespace

std::optional<Skin> Skin::Load(const std::string& windowsPath) {
    // Without a current machine there is no file system to open the path on.
    if (!win::HasCurrentMachine()) return std::nullopt;
    const win::HANDLE file =
        win::CreateFile(windowsPath.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING, 0, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) return std::nullopt;
    std::string text;
    // A skin is small; anything past 1 MB is not one.
    text.resize(1 << 20);
    win::DWORD got = 0;
    const bool read = win::ReadFile(file, text.data(), static_cast<win::DWORD>(text.size()), &got, nullptr) != 0;
    win::CloseHandle(file);
    if (!read) return std::nullopt;
    // A file longer than 1 MB is cut there, and Parse sees only its first megabyte.
    text.resize(got);
    return Parse(text);
}

Skin Skin::Parse(const std::string& text) {
    Skin skin;
    std::stringstream in(text);
    std::string line;
    std::string section;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so a reported line number matches
        // the file.
        ++number;
        line = std::string(win::TrimBlanks(line, kSkinBlanks));
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        const auto problem = [&](const std::string& what) {
            skin.problems_.push_back("line " + std::to_string(number) + ": " + what);
        };
        if (line.front() == '[') {
            // A bad header clears the section, so the shapes under it are reported instead of
            // being added to the region before it.
            if (line.back() != ']' || line.size() < 3) {
                problem("bad section");
                section.clear();
                continue;
            }
            section = win::ToLower(win::TrimBlanks(line.substr(1, line.size() - 2), kSkinBlanks));
            continue;
        }
        const auto eq = line.find('=');
        if (section.empty() || eq == std::string::npos) {
            problem("a shape outside a region");
            continue;
        }
        const std::string key = win::ToLower(win::TrimBlanks(line.substr(0, eq), kSkinBlanks));
        // Left untrimmed: Numbers trims each comma-separated part itself.
        const std::string value = line.substr(eq + 1);
        QRegion shape;
        if (key == "rect" || key == "ellipse") {
            const auto v = Numbers(value, 4);
            // Zero or negative width or height is rejected, while negative X and Y are kept.
            if (!v || (*v)[2] <= 0 || (*v)[3] <= 0) {
                problem("bad " + key);
                continue;
            }
            shape = QRegion((*v)[0], (*v)[1], (*v)[2], (*v)[3], key == "rect" ? QRegion::Rectangle : QRegion::Ellipse);
        } else if (key == "round") {
            const auto v = Numbers(value, 5);
            if (!v || (*v)[2] <= 0 || (*v)[3] <= 0 || (*v)[4] < 0) {
                problem("bad round");
                continue;
            }
            shape = RoundedRegion((*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4]);
        } else {
            problem("unknown shape " + key);
            continue;
        }
        // The first accepted shape creates the region's entry; a section whose lines were all
        // rejected has none.
        skin.regions_[section] = skin.regions_[section].united(shape);
    }
    return skin;
}

std::optional<QRegion> Skin::Region(const std::string& name) const {
    const auto it = regions_.find(win::ToLower(name));
    if (it == regions_.end() || it->second.isEmpty()) return std::nullopt;
    return it->second;
}

}  // namespace vantrell::popups
