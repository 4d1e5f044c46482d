/*
 * Formats GUIDs as upper-case braced text and parses class identifiers back from that form.
 */
#include "os/com/ComBase.h"

#include <cstdio>

namespace win {

std::string GuidText(REFGUID g) {
    char text[40];
    // Data4[0..1] make the fourth group and Data4[2..7] the fifth; the 38 characters plus
    // terminator fit in 40.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

HRESULT StringFromCLSID(REFCLSID clsid, std::string& text) {
    text = GuidText(clsid);
    return S_OK;
}

HRESULT CLSIDFromString(std::string_view text, CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = GUID_NULL;
    // The length check rejects the unbraced 36-character form that ParseGuid alone would accept;
    // *clsid stays GUID_NULL on every failure.
    if (text.size() != 38) return CO_E_CLASSSTRING;
    const auto parsed = ParseGuid(text);
    if (!parsed) return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
}

}  // namespace win
