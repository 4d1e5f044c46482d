#pragma once
// The shape command of a recordset built without a data source:
//   SHAPE APPEND NEW type AS name, ..., ((SHAPE APPEND ...) RELATE parent TO child) AS chapter
// with the types adInteger, adBoolean and adVarChar(n). Keywords ignore case.
#include <memory>
#include <string>
#include <vector>

#include "components/AdoConstants.h"

namespace ADODB {

struct ShapeLevel;

struct ColumnInfo {
    std::string Name;
    DataTypeEnum Type = adEmpty;
    long DefinedSize = 0;  // characters of an adVarChar column, 4 for adInteger, 2 for adBoolean
    // A chapter column (adChapter): the child rows' level, and which parent column relates to
    // which child column.
    std::shared_ptr<const ShapeLevel> Child;
    long RelateParent = -1;
    long RelateChild = -1;
};

struct ShapeLevel {
    std::vector<ColumnInfo> Columns;
};

// Raises adErrShapeCommand for text it cannot read, naming what it expected and where.
std::shared_ptr<const ShapeLevel> ParseShapeCommand(const std::string& text);

}  // namespace ADODB
