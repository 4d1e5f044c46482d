#pragma once
// Finds which of many texts occur in a text, in one walk over that text (Aho-Corasick). The
// registry scan compares every collected entry with every field-12 value; with thousands of
// values a search per value would dominate a deep scan.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrell {

class MultiPatternMatcher {
public:
    // Patterns are compared byte for byte; empty patterns never match. Duplicates are kept apart:
    // each pattern is reported by its own index. `step`, when given, is called every few thousand
    // nodes built, and again every few thousand linked to their outputs: a caller on a window's
    // thread lets its loop run there.
    explicit MultiPatternMatcher(const std::vector<std::string>& patterns, const std::function<void()>& step = {});
    // The same over texts held elsewhere (tens of thousands of them need not be a string each);
    // they need not outlive the constructor.
    explicit MultiPatternMatcher(std::span<const std::string_view> patterns,
                                 const std::function<void()>& step = {});

    bool empty() const { return patternCount_ == 0; }

    // The indexes of the patterns that occur in `text`, ascending, into `found` (cleared first).
    void FindAll(std::string_view text, std::vector<std::uint32_t>& found);

private:
    // Nodes are numbered breadth first, so a node's children follow one another, by byte.
    struct Node {
        std::uint32_t first = 0;     // the first child
        std::int32_t fail = 0;
        std::int32_t output = -1;    // nearest node on the fail chain (itself included) ending a pattern
        std::int32_t unique = -1;    // the distinct pattern ending here
        std::uint16_t children = 0;
        unsigned char byte = 0;      // the byte that leads here
    };

    std::int32_t Child(std::int32_t node, unsigned char c) const;
    void Build(std::span<const std::string_view> patterns, const std::function<void()>& step);

    std::vector<Node> nodes_;
    std::int32_t root_[256];
    std::vector<std::uint32_t> ownersAt_;  // distinct pattern -> its first entry in owners_, and one past the last
    std::vector<std::uint32_t> owners_;    // the indexes of the patterns, by distinct pattern
    std::vector<std::uint32_t> seen_;      // distinct pattern -> generation last found
    std::uint32_t generation_ = 0;
    std::vector<std::uint32_t> hits_;
    size_t patternCount_ = 0;
};

}  // namespace vantrell
