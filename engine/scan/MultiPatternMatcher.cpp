#include "engine/scan/MultiPatternMatcher.h"

#include <algorithm>
#include <deque>

namespace vantrell {

MultiPatternMatcher::MultiPatternMatcher(const std::vector<std::string>& patterns) {
    nodes_.emplace_back();
    for (std::uint32_t index = 0; index < patterns.size(); ++index) {
        const std::string& p = patterns[index];
        if (p.empty()) continue;
        ++patternCount_;
        std::int32_t node = 0;
        for (const char ch : p) {
            const auto c = static_cast<unsigned char>(ch);
            auto& next = nodes_[static_cast<size_t>(node)].next;
            auto at = std::lower_bound(next.begin(), next.end(), c,
                                       [](const auto& edge, unsigned char b) { return edge.first < b; });
            if (at != next.end() && at->first == c) {
                node = at->second;
                continue;
            }
            const auto created = static_cast<std::int32_t>(nodes_.size());
            next.insert(at, {c, created});
            nodes_.emplace_back();
            node = created;
        }
        Node& end = nodes_[static_cast<size_t>(node)];
        if (end.unique < 0) {
            end.unique = static_cast<std::int32_t>(owners_.size());
            owners_.emplace_back();
        }
        owners_[static_cast<size_t>(end.unique)].push_back(index);
    }
    seen_.assign(owners_.size(), 0);

    // The root's moves are a full table; a byte no pattern starts with stays at the root.
    std::fill(std::begin(root_), std::end(root_), 0);
    for (const auto& [c, child] : nodes_[0].next) root_[c] = child;

    // Fail links breadth first: a node's fail is the longest proper suffix of its text in the trie.
    std::deque<std::int32_t> queue;
    for (const auto& edge : nodes_[0].next) queue.push_back(edge.second);
    while (!queue.empty()) {
        const std::int32_t node = queue.front();
        queue.pop_front();
        Node& n = nodes_[static_cast<size_t>(node)];
        n.output = n.unique >= 0 ? node : nodes_[static_cast<size_t>(n.fail)].output;
        for (const auto& [c, child] : n.next) {
            std::int32_t f = n.fail;
            std::int32_t target = Child(f, c);
            while (target < 0 && f != 0) {
                f = nodes_[static_cast<size_t>(f)].fail;
                target = Child(f, c);
            }
            nodes_[static_cast<size_t>(child)].fail = (target < 0 || target == child) ? 0 : target;
            queue.push_back(child);
        }
    }
}

std::int32_t MultiPatternMatcher::Child(std::int32_t node, unsigned char c) const {
    if (node == 0) return root_[c] == 0 ? -1 : root_[c];
    const auto& next = nodes_[static_cast<size_t>(node)].next;
    if (next.size() <= 8) {
        for (const auto& edge : next)
            if (edge.first == c) return edge.second;
        return -1;
    }
    auto at = std::lower_bound(next.begin(), next.end(), c,
                               [](const auto& edge, unsigned char b) { return edge.first < b; });
    return (at != next.end() && at->first == c) ? at->second : -1;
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
        found.insert(found.end(), owners_[unique].begin(), owners_[unique].end());
    std::sort(found.begin(), found.end());
}

}  // namespace vantrell
