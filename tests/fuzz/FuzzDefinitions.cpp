// Fuzz target for the deciphered definitions text: any input is read as a first file and as a
// second file; reading must stay inside the text and leave every record in its loaded shape.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/DefinitionsText.h"

namespace {

void CheckShape(const std::vector<vantrell::DB_THREAT>& records, std::int64_t highestField,
                const vantrell::DefinitionsParseResult& result, std::size_t size) {
    for (const auto& record : records) {
        if (record.Fields.size() != static_cast<std::size_t>(highestField) + 1) __builtin_trap();
        for (const auto& field : record.Fields) {
            if (field.sValues.empty() || !field.sValues[0].empty()) __builtin_trap();
        }
    }
    for (const auto& issue : result.Issues) {
        if (issue.Position == 0 || issue.Position > size + 1) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vantrell::DefinitionsHeader header;
    std::vector<vantrell::DB_THREAT> records;
    const auto first = vantrell::ParseFirstDefinitionsText(text, header, records);
    CheckShape(records, header.HighestField, first, size);
    if (header.HighestField < 0 || header.HighestField > 99) __builtin_trap();

    std::vector<vantrell::DB_THREAT> second;
    const auto result = vantrell::ParseSecondDefinitionsText(text, '\x1F', 50, second);
    CheckShape(second, 50, result, size);
    return 0;
}
