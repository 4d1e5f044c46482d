#pragma once
// An in-memory hierarchical recordset, built from a shape command by the data-shaping provider
// without a data source ("provider=msdatashape;data provider=none;"). Parent rows carry a chapter
// field whose value is a recordset of the child rows related to the row.
//
// Errors are run-time errors (win::RuntimeError) with the component's numbers: 3704 on a closed
// recordset, 3021 when there is no current record, 3265 for an unknown field, and so on.
#include <memory>
#include <string>
#include <vector>

#include "components/AdoConstants.h"
#include "components/RecordsetValue.h"
#include "components/ShapeCommand.h"

namespace ADODB {

class Recordset;

// One field of the current row (rs->Fields("ID").Value()); it keeps its recordset alive.
class Field {
public:
    const std::string& Name() const;
    DataTypeEnum Type() const;
    long DefinedSize() const;
    // A chapter field's value is the child recordset of the current row.
    Variant Value() const;
    void SetValue(const Variant& value);

private:
    friend class Recordset;
    Field(RecordsetPtr recordset, size_t column) : recordset_(std::move(recordset)), column_(column) {}
    RecordsetPtr recordset_;
    size_t column_;
};

// Whether this machine has the data-shaping provider (it has, unless a test takes it away to see
// a machine without it).
void SetShapeProviderInstalled(bool installed);

class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    // Recordsets live in shared pointers: a chapter shares its rows with its parent, and a Field
    // keeps its recordset.
    static RecordsetPtr Create();

    void SetActiveConnection(const std::string& connection);
    const std::string& ActiveConnection() const { return connection_; }

    // An empty activeConnection takes the one set before.
    void Open(const std::string& source, const std::string& activeConnection = "",
              CursorTypeEnum cursorType = adOpenUnspecified, LockTypeEnum lockType = adLockUnspecified,
              long options = adCmdUnspecified);
    void Close();
    long State() const { return state_; }
    LockTypeEnum LockType() const { return lockType_; }

    // A new row at the end becomes the current row; it is committed by Update, by the next AddNew
    // or by a move.
    void AddNew();
    // Adds and commits a row with the named fields set; the others stay empty. Nothing is added
    // when a value does not fit its field.
    void AddNew(const std::vector<std::string>& fieldNames, const std::vector<Variant>& values);
    void Update();
    bool Pending() const { return pending_; }

    Field Fields(const std::string& name);
    Field Fields(long index);
    long FieldCount() const;

    // The BOF and EOF properties (EOF itself is a C library macro).
    bool IsBOF() const;
    bool IsEOF() const;
    void MoveFirst();
    void MoveNext();
    void MoveLast();
    long RecordCount() const;
    // 1 for the first row; adPosBOF, adPosEOF, or adPosUnknown when there are no rows.
    long AbsolutePosition() const;

    // Read access by row for views such as the results grid; it does not move the current row.
    // Rows count from 0; a chapter column's cell is the child recordset of that row.
    const std::vector<ColumnInfo>& Columns() const;
    Variant Cell(long row, long column) const;

private:
    friend class Field;
    struct Rowset;

    Recordset() = default;
    void RequireOpen() const;
    size_t CurrentRow() const;
    size_t ColumnIndex(const std::string& name) const;
    Variant ValueAt(size_t dataRow, size_t column) const;
    void SetValueAt(size_t column, const Variant& value);
    Variant ConvertFor(const ColumnInfo& column, const Variant& value) const;
    RecordsetPtr Chapter(size_t dataRow, size_t column) const;
    static std::shared_ptr<Rowset> MakeRowset(std::shared_ptr<const ShapeLevel> level);

    std::string connection_;
    long state_ = adStateClosed;
    LockTypeEnum lockType_ = adLockReadOnly;
    std::shared_ptr<Rowset> data_;
    std::vector<size_t> rows_;  // the rows of data_ this recordset shows, in order
    long position_ = 0;         // index into rows_; -1 before the first, rows_.size() after the last
    bool pending_ = false;
};

}  // namespace ADODB
