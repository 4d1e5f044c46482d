#pragma once
// Made-up definitions for the benchmarks: an empty one to fill, and those the loading benchmarks
// time.
#include <cstddef>
#include <string>
#include <utility>

#include "common/DefinitionRecords.h"
#include "common/DefinitionsText.h"

namespace vantrell::bench {

// A definition named `name` whose every field holds only the empty value a loaded one starts with.
inline DB_THREAT EmptyDefinition(std::string name) {
    DB_THREAT d;
    d.Name = std::move(name);
    d.Fields.assign(FIELD_TYPE_LAST + 1, SINGLE_STRUCT{{""}});
    return d;
}

// `records` threats of ten values each, split over the two definition files.

inline void MakeBenchDefinitions(std::size_t records, DefinitionsTextFile& first, DefinitionsTextFile& second) {
    first = DefinitionsTextFile{};
    first.HeaderBlock1 = "benchmark";
    first.DefinitionTables.resize(4);
    first.DefinitionTables[3].sValues.assign(51, "field");
    first.DefinitionTables[3].sValues[0] = "field type";
    second = DefinitionsTextFile{};
    second.First = false;
    for (std::size_t r = 0; r < records; ++r) {
        DB_THREAT t = EmptyDefinition("Bench.Threat." + std::to_string(r));
        t.type = "01 Spyware";
        t.Level = "02 High";
        t.Action = "0";
        t.Desc = "A made-up threat used to time the loading of the definitions.";
        for (int v = 0; v < 10; ++v) {
            const int field = 1 + static_cast<int>((r * 7 + static_cast<std::size_t>(v) * 5) % 50);
            t.Fields[static_cast<std::size_t>(field)].sValues.push_back("%PF%\\Bench Threat " + std::to_string(r) +
                                                                       "\\component" + std::to_string(v) + ".dll");
        }
        (r < records / 2 ? first : second).Records.push_back(std::move(t));
    }
}

}  // namespace vantrell::bench
