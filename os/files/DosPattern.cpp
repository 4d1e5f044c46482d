#include "os/files/internal/DosPattern.h"

#include <string>
#include <vector>

#include "os/types/Text.h"

namespace win {

namespace {

// The pattern is first rewritten into the forms the search uses: '?' may stand for nothing at a
// dot or at the end, a '.' before a wildcard or at the end may stand for the end of the name,
// and a '*' before a '.' stops at the name's last dot.
constexpr char kDosStar = '<';
constexpr char kDosQm = '>';
constexpr char kDosDot = '"';

std::string Rewrite(std::string_view pattern) {
    if (pattern == "*.*") return "*";
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '?') {
            out += kDosQm;
        } else if (c == '*' && next == '.') {
            out += kDosStar;
        } else if (c == '.' && (next == '?' || next == '*' || next == '\0')) {
            out += kDosDot;
        } else {
            out += c;
        }
    }
    return out;
}

class Matcher {
public:
    Matcher(std::string pattern, std::string_view name)
        : p_(std::move(pattern)), n_(name), lastDot_(name.rfind('.')),
          memo_((p_.size() + 1) * (n_.size() + 1), kUnknown) {}

    bool Match(size_t pi, size_t ni) {
        char& known = memo_[pi * (n_.size() + 1) + ni];
        if (known != kUnknown) return known == kYes;
        const bool result = Compute(pi, ni);
        known = result ? kYes : kNo;
        return result;
    }

private:
    static constexpr char kUnknown = 0, kYes = 1, kNo = 2;

    bool Compute(size_t pi, size_t ni) {
        if (pi == p_.size()) return ni == n_.size();
        const bool atEnd = ni == n_.size();
        switch (p_[pi]) {
            case '*':
                for (size_t k = ni; k <= n_.size(); ++k)
                    if (Match(pi + 1, k)) return true;
                return false;
            case kDosStar: {
                // May take any characters but the name's last dot.
                size_t limit = n_.size();
                if (lastDot_ != std::string_view::npos && lastDot_ >= ni) limit = lastDot_;
                for (size_t k = ni; k <= limit; ++k)
                    if (Match(pi + 1, k)) return true;
                return false;
            }
            case kDosQm:
                if (!atEnd && n_[ni] != '.') return Match(pi + 1, ni + 1);
                return Match(pi + 1, ni);
            case kDosDot:
                if (!atEnd && n_[ni] == '.') return Match(pi + 1, ni + 1);
                return atEnd && Match(pi + 1, ni);
            default:
                return !atEnd && ToUpperAscii(p_[pi]) == ToUpperAscii(n_[ni]) && Match(pi + 1, ni + 1);
        }
    }

    std::string p_;
    std::string_view n_;
    size_t lastDot_;
    std::vector<char> memo_;
};

}  // namespace

bool MatchDosPattern(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return false;
    // What a listing of a whole folder asks for: it matches every name.
    if (pattern == "*" || pattern == "*.*") return true;
    Matcher matcher(Rewrite(pattern), name);
    return matcher.Match(0, 0);
}

bool HasWildcards(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

}  // namespace win
