#pragma once
// Small text routines the pages share: ASCII upper case, blanks trimmed, a split at a separator.
#include <string>
#include <vector>

namespace vantrell::scan {

std::string Upper(std::string s);
// Without the blanks at either end.
std::string Trim(const std::string& s);
// Every piece between the separators, empty pieces included ("a,,b" gives three).
std::vector<std::string> SplitAt(const std::string& s, const std::string& separator);

}  // namespace vantrell::scan
