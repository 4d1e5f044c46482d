#include "program/scan/ScanFront.h"

#include "common/ErrorTrap.h"
#include "program/scan/ResultsTables.h"
#include "program/modules/modMain.h"

namespace vantrell::scan {

bool InitGrid(ScanFront& front, const LangMessages& lang) {
    ErrorTrap trap("InitGrid");
    return trap.guard(false, [&] {
        if (!front.vRecordSet) win::Raise(win::vbErrObjectVariableNotSet, "Vantrell", "Object variable or With block variable not set");
        front.Grid.Bind(front.vRecordSet, ActionCodeOfEnglish);
        std::vector<grid::ValueListItem> list;
        for (const char* code : {"0", "1", "2", "3"}) list.push_back({code, ActionCodeText(lang, code)});
        front.Grid.SetValueList(std::move(list));
        return true;
    });
}

}  // namespace vantrell::scan
