#include "program/scan/ScanFront.h"

#include <cstdio>

#include "common/ErrorTrap.h"
#include "program/scan/ResultsTables.h"
#include "program/shell/modMain.h"

namespace vantrell::scan {

std::string Printable(const std::string& sText) {
    std::string out;
    for (char c : sText.substr(0, 300)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

bool InitGrid(ScanFront& front) {
    ErrorTrap trap("InitGrid");
    return trap.guard(false, [&] {
        if (!front.vRecordSet) win::Raise(91, "Vantrell", "Object variable or With block variable not set");
        front.Grid.Bind(front.vRecordSet, ActionCodeOfEnglish);
        std::vector<grid::ValueListItem> list;
        for (const char* code : {"0", "1", "2", "3"}) list.push_back({code, ActionCodeText(code)});
        front.Grid.SetValueList(std::move(list));
        return true;
    });
}

}  // namespace vantrell::scan
