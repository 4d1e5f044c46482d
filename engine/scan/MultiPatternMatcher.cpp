#include "engine/scan/MultiPatternMatcher.h"

#include <algorithm>
#include <cstddef>
#include <deque>

namespace vantrell {

namespace {

constexpr std::uint32_t kStepNodes = 4096;
// Patterns sorted, merged or compared between two steps: each comparison reads two texts far
// apart in memory, so a few thousand of them already take a while.
constexpr std::size_t kStepPatterns = 1024;

// Sorts `items` by `less`, a total order, as std::sort would: runs sorted one at a time, then
// merged pairwise into a second list, with `step` run between parts.
template <class Less>
void SortInSteps(std::vector<std::uint32_t>& items, const Less& less, const std::function<void()>& step) {
    const std::size_t n = items.size();
    for (std::size_t lo = 0; lo < n; lo += kStepPatterns) {
        std::sort(items.begin() + static_cast<std::ptrdiff_t>(lo),
                  items.begin() + static_cast<std::ptrdiff_t>(std::min(n, lo + kStepPatterns)), less);
        if (step) step();
    }
    if (n <= kStepPatterns) return;
    std::vector<std::uint32_t> merged(n);
    std::size_t moved = 0;
    for (std::size_t width = kStepPatterns; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            std::size_t a = lo, b = std::min(n, lo + width), out = lo;
            const std::size_t aEnd = b, bEnd = std::min(n, lo + 2 * width);
            while (a < aEnd || b < bEnd) {
                if (b == bEnd || (a < aEnd && !less(items[b], items[a])))
                    merged[out++] = items[a++];
                else
                    merged[out++] = items[b++];
                if (step && ++moved % kStepPatterns == 0) step();
            }
        }
        items.swap(merged);
    }
}

}  // namespace

MultiPatternMatcher::MultiPatternMatcher(const std::vector<std::string>& patterns,
                                         const std::function<void()>& step) {
    Build(std::vector<std::string_view>(patterns.begin(), patterns.end()), step);
}

MultiPatternMatcher::MultiPatternMatcher(std::span<const std::string_view> patterns,
                                         const std::function<void()>& step) {
    Build(patterns, step);
}

void MultiPatternMatcher::Build(std::span<const std::string_view> patterns, const std::function<void()>& step) {
    // The patterns in byte order: equal ones side by side, and the patterns below any node of the
    // trie one run, so that the trie is built breadth first in one pass over their bytes.
    std::vector<std::uint32_t> sorted;
    sorted.reserve(patterns.size());
    for (std::uint32_t index = 0; index < patterns.size(); ++index)
        if (!patterns[index].empty()) sorted.push_back(index);
    patternCount_ = sorted.size();
    SortInSteps(sorted, [&](std::uint32_t a, std::uint32_t b) {
        const int order = patterns[a].compare(patterns[b]);
        return order != 0 ? order < 0 : a < b;
    }, step);
    std::vector<std::string_view> distinct;
    for (size_t s = 0; s < sorted.size(); ++s) {
        if (step && s % kStepPatterns == kStepPatterns - 1) step();
        const std::uint32_t index = sorted[s];
        if (distinct.empty() || distinct.back() != patterns[index]) {
            distinct.push_back(patterns[index]);
            ownersAt_.push_back(static_cast<std::uint32_t>(owners_.size()));
        }
        owners_.push_back(index);
    }
    ownersAt_.push_back(static_cast<std::uint32_t>(owners_.size()));
    seen_.assign(distinct.size(), 0);
    sorted = {};
    // A node for every distinct prefix: each pattern adds those past what it shares with the one
    // before it.
    size_t count = 1;
    for (size_t d = 0; d < distinct.size(); ++d) {
        if (step && d % kStepPatterns == kStepPatterns - 1) step();
        size_t shared = 0;
        if (d > 0) {
            const std::string_view a = distinct[d - 1], b = distinct[d];
            while (shared < a.size() && shared < b.size() && a[shared] == b[shared]) ++shared;
        }
        count += distinct[d].size() - shared;
    }
    nodes_.reserve(count);

    // Each node while it is built: its run of distinct patterns and its depth.
    struct Run {
        std::uint32_t lo, hi, depth;
    };
    std::deque<Run> runs;  // of the nodes not yet built on: a level or two
    nodes_.emplace_back();
    runs.push_back({0, static_cast<std::uint32_t>(distinct.size()), 0});
    std::fill(std::begin(root_), std::end(root_), 0);
    for (size_t n = 0; n < nodes_.size(); ++n) {
        if (step && n % kStepNodes == kStepNodes - 1) step();
        const Run run = runs.front();
        runs.pop_front();
        std::uint32_t k = run.lo;
        // The pattern that is the node's whole text comes first in its run.
        if (k < run.hi && distinct[k].size() == run.depth) nodes_[n].unique = static_cast<std::int32_t>(k++);
        nodes_[n].first = static_cast<std::uint32_t>(nodes_.size());
        while (k < run.hi) {
            const auto c = static_cast<unsigned char>(distinct[k][run.depth]);
            std::uint32_t end = k + 1;
            while (end < run.hi && static_cast<unsigned char>(distinct[end][run.depth]) == c) ++end;
            const auto child = static_cast<std::int32_t>(nodes_.size());
            // A node's fail is the longest proper suffix of its text in the trie; the nodes of
            // the depths above are all built, with their children.
            std::int32_t fail = 0;
            if (n != 0) {
                std::int32_t f = nodes_[n].fail;
                std::int32_t target = Child(f, c);
                while (target < 0 && f != 0) {
                    f = nodes_[static_cast<size_t>(f)].fail;
                    target = Child(f, c);
                }
                fail = target < 0 ? 0 : target;
            } else {
                root_[c] = child;
            }
            Node node;
            node.byte = c;
            node.fail = fail;
            nodes_.push_back(node);
            runs.push_back({k, end, run.depth + 1});
            ++nodes_[n].children;
            k = end;
        }
    }
    // Outputs breadth first: a fail link leads to a node nearer the root. Each node reads one far
    // from it in a table of megabytes: over a big table this pass takes a while too, in steps.
    for (size_t n = 1; n < nodes_.size(); ++n) {
        if (step && n % kStepNodes == 0) step();
        Node& node = nodes_[n];
        node.output = node.unique >= 0 ? static_cast<std::int32_t>(n) : nodes_[static_cast<size_t>(node.fail)].output;
    }
}

std::int32_t MultiPatternMatcher::Child(std::int32_t node, unsigned char c) const {
    if (node == 0) return root_[c] == 0 ? -1 : root_[c];
    const Node& n = nodes_[static_cast<size_t>(node)];
    const Node* const first = nodes_.data() + n.first;
    const Node* const last = first + n.children;
    if (n.children <= 8) {
        for (const Node* at = first; at != last; ++at)
            if (at->byte == c) return static_cast<std::int32_t>(at - nodes_.data());
        return -1;
    }
    const Node* at = std::lower_bound(first, last, c, [](const Node& child, unsigned char b) { return child.byte < b; });
    return (at != last && at->byte == c) ? static_cast<std::int32_t>(at - nodes_.data()) : -1;
}

void MultiPatternMatcher::FindAll(std::string_view text, std::vector<std::uint32_t>& found) {
    found.clear();
    if (patternCount_ == 0) return;
    if (++generation_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        generation_ = 1;
    }
    hits_.clear();
    std::int32_t state = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        std::int32_t target = Child(state, c);
        while (target < 0 && state != 0) {
            state = nodes_[static_cast<size_t>(state)].fail;
            target = Child(state, c);
        }
        state = target < 0 ? 0 : target;
        // A pattern already found in this text was reported with its whole suffix chain.
        for (std::int32_t out = nodes_[static_cast<size_t>(state)].output; out > 0;) {
            const Node& n = nodes_[static_cast<size_t>(out)];
            const auto unique = static_cast<size_t>(n.unique);
            if (seen_[unique] == generation_) break;
            seen_[unique] = generation_;
            hits_.push_back(static_cast<std::uint32_t>(unique));
            out = nodes_[static_cast<size_t>(n.fail)].output;
        }
    }
    for (const std::uint32_t unique : hits_)
        found.insert(found.end(), owners_.begin() + ownersAt_[unique], owners_.begin() + ownersAt_[unique + 1]);
    std::sort(found.begin(), found.end());
}

}  // namespace vantrell
