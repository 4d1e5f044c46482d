/*
 * Emulates an ADO recordset over a data-shaping command. Open accepts only the shaping provider
 * with no data provider, parses the command into a ShapeLevel tree and builds a matching Rowset
 * tree. A recordset holds the shared Rowset plus rows_, the data-row indices it shows, and a
 * cursor position over them. Reading a chapter column makes a new recordset on the child Rowset
 * whose rows_ come from a lazily built RelatedRows index, guarded by the rowset's mutex. Field
 * objects delegate reads and writes back to their recordset. Every error is raised through Fail
 * with an ADO error number.
 */
#include "components/Recordset.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <map>
#include <mutex>
#include <unordered_map>

#include "os/types/RuntimeError.h"
#include "os/types/Text.h"

namespace ADODB {

namespace {

// The source name attached to every error this file raises.
constexpr char kSource[] = "ADODB.Recordset";

// Atomic so that SetShapeProviderInstalled and Open may run on different threads.
std::atomic<bool> shapeProviderInstalled{true};

// Attaches the standard description for the known numbers; any other number is raised with an
// empty description.
[[noreturn]] void Fail(long number) {
    const char* description = "";
    switch (number) {
        case adErrInvalidArgument:
            description = "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.";
            break;
        case adErrNoCurrentRecord:
            description = "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.";
            break;
        case adErrIllegalOperation: description = "Operation is not allowed in this context."; break;
        case adErrFeatureNotAvailable:
            description = "Current Recordset does not support updating. This may be a limitation of the provider, or of the selected locktype.";
            break;
        case adErrItemNotFound:
            description = "Item cannot be found in the collection corresponding to the requested name or ordinal.";
            break;
        case adErrDataConversion: description = "Application uses a value of the wrong type for the current operation."; break;
        case adErrObjectClosed: description = "Operation is not allowed when the object is closed."; break;
        case adErrObjectOpen: description = "Operation is not allowed when the object is open."; break;
        case adErrProviderNotFound: description = "Provider cannot be found. It may not be properly installed."; break;
        case adErrInvalidConnection:
            description = "The connection cannot be used to perform this operation. It is either closed or invalid in this context.";
            break;
        default: break;
    }
    win::Raise(number, kSource, description);
}

// Only the data-shaping provider without a data source exists here.
void CheckConnection(const std::string& connection) {
    // A blank string fails at once. Parts without '=' are skipped only when blank. Keys are
    // trimmed and compared without case, and a repeated key keeps its last value.
    if (win::TrimBlanks(connection).empty()) Fail(adErrInvalidConnection);
    std::string provider;
    std::string dataProvider;
    for (const auto& part : win::Split(connection, ';')) {
        const auto equals = part.find('=');
        if (equals == std::string::npos) {
            if (win::TrimBlanks(part).empty()) continue;
            Fail(adErrInvalidConnection);
        }
        const std::string key(win::TrimBlanks(part.substr(0, equals)));
        if (win::EqualsNoCase(key, "provider")) provider = win::TrimBlanks(part.substr(equals + 1));
        if (win::EqualsNoCase(key, "data provider")) dataProvider = win::TrimBlanks(part.substr(equals + 1));
    }
    // "Provider=MSDataShape; Data Provider=NONE" passes; leaving out Data Provider leaves it
    // empty, which fails like any other provider.
    if (!win::EqualsNoCase(provider, "msdatashape") || !win::EqualsNoCase(dataProvider, "none") ||
        !shapeProviderInstalled) {
        Fail(adErrProviderNotFound);
    }
}

}  // namespace

// The rows of one column by value, in row order: a chapter finds its rows without reading every
// child row. Built on the first chapter read, it takes rows added since then at the next read and
// follows changed cells at once.
class RelatedRows {
public:
    // Indexes rows [indexed_, rows.size()) before the lookup, so rows appended since the last read
    // are included. The caller receives its own copy of the list.
    std::vector<size_t> RowsOf(const std::vector<std::vector<Variant>>& rows, size_t column, const Variant& key) {
        for (; indexed_ < rows.size(); ++indexed_) Add(rows[indexed_][column], indexed_);
        const auto it = rows_.find(KeyOf(key));
        return it == rows_.end() ? std::vector<size_t>() : it->second;
    }
    // Rows not yet indexed are skipped, because the next RowsOf reads their current value.
    void Changed(size_t row, const Variant& before, const Variant& after) {
        if (row >= indexed_) return;
        Remove(before, row);
        Add(after, row);
    }

private:
    // Same kind and same value, as Variant's equality; an empty cell relates to nothing.
    static std::string KeyOf(const Variant& value) {
        // The kind prefix keeps kinds apart: Long 1 becomes "L1" and Text "1" becomes "T1", so
        // they never relate.
        switch (value.Type()) {
            case Variant::Kind::Long: return "L" + std::to_string(value.AsLong());
            case Variant::Kind::Text: return "T" + value.AsText();
            case Variant::Kind::Boolean: return value.AsBool() ? "B1" : "B0";
            default: return "";
        }
    }
    void Add(const Variant& value, size_t row) {
        const std::string key = KeyOf(value);
        // Rows whose cell has no key are never indexed, and a lookup with an empty key finds
        // nothing.
        if (key.empty()) return;
        std::vector<size_t>& list = rows_[key];
        // A binary-search insert keeps each list sorted, so chapters list rows in row order.
        list.insert(std::lower_bound(list.begin(), list.end(), row), row);
    }
    void Remove(const Variant& value, size_t row) {
        const auto it = rows_.find(KeyOf(value));
        if (it == rows_.end()) return;
        const auto at = std::lower_bound(it->second.begin(), it->second.end(), row);
        // Erases only when the row is actually listed under the old key.
        if (at != it->second.end() && *at == row) it->second.erase(at);
    }

    size_t indexed_ = 0;  // rows [0, indexed_) are in rows_
    // Maps a key to the sorted data rows holding it.
    std::unordered_map<std::string, std::vector<size_t>> rows_;
};

// The rows of one shape level, shared by every recordset that shows some of them.
struct Recordset::Rowset {
    std::shared_ptr<const ShapeLevel> level;
    std::vector<std::vector<Variant>> rows;         // chapter cells stay empty
    std::vector<std::shared_ptr<Rowset>> children;  // per column; set for chapter columns
    // By related column, for the chapters that show these rows. Chapters may be read from more
    // than one thread, as the rows always could.
    std::map<size_t, RelatedRows> indexes;
    std::mutex indexLock;
};

// Builds one child rowset per chapter column and null elsewhere, so children[i] lines up with
// column i. The level is moved only after the loop has read it.
std::shared_ptr<Recordset::Rowset> Recordset::MakeRowset(std::shared_ptr<const ShapeLevel> level) {
    auto rowset = std::make_shared<Rowset>();
    for (const auto& column : level->Columns) {
        rowset->children.push_back(column.Type == adChapter ? MakeRowset(column.Child) : nullptr);
    }
    rowset->level = std::move(level);
    return rowset;
}

// Toggles the flag that lets CheckConnection accept the shaping provider.
void SetShapeProviderInstalled(bool installed) { shapeProviderInstalled = installed; }

// Fields needs shared_from_this, so recordsets are created only through here and Chapter, owned by
// a RecordsetPtr.
RecordsetPtr Recordset::Create() { return RecordsetPtr(new Recordset()); }

void Recordset::SetActiveConnection(const std::string& connection) {
    if (state_ == adStateOpen) Fail(adErrObjectOpen);
    connection_ = connection;
}

// The connection is checked and the command parsed before any member changes, so a failed Open
// leaves the object as it was. Cursor type and options are ignored. The new rowset is empty, so
// the recordset shows no rows until AddNew.
void Recordset::Open(const std::string& source, const std::string& activeConnection, CursorTypeEnum,
                     LockTypeEnum lockType, long) {
    if (state_ == adStateOpen) Fail(adErrObjectOpen);
    const std::string connection = activeConnection.empty() ? connection_ : activeConnection;
    CheckConnection(connection);
    auto level = ParseShapeCommand(source);
    connection_ = connection;
    data_ = MakeRowset(std::move(level));
    rows_.clear();
    position_ = 0;
    pending_ = false;
    lockType_ = lockType == adLockUnspecified ? adLockReadOnly : lockType;
    state_ = adStateOpen;
}

// Fails on a closed recordset; only this object's reference to the rows is dropped.
void Recordset::Close() {
    RequireOpen();
    // Chapters handed out keep the rows they show.
    data_.reset();
    rows_.clear();
    position_ = 0;
    pending_ = false;
    state_ = adStateClosed;
}

void Recordset::RequireOpen() const {
    if (state_ != adStateOpen) Fail(adErrObjectClosed);
}

// Appends a row with one empty value per column and makes it current, marking it pending until
// Update or a move.
void Recordset::AddNew() {
    RequireOpen();
    if (lockType_ == adLockReadOnly) Fail(adErrFeatureNotAvailable);
    data_->rows.emplace_back(data_->level->Columns.size());
    rows_.push_back(data_->rows.size() - 1);
    position_ = static_cast<long>(rows_.size()) - 1;
    pending_ = true;
}

// Each name resolves through ColumnIndex, which fails on an unknown name. A repeated name keeps
// its last value. The row is complete, so nothing is left pending.
void Recordset::AddNew(const std::vector<std::string>& fieldNames, const std::vector<Variant>& values) {
    RequireOpen();
    if (lockType_ == adLockReadOnly) Fail(adErrFeatureNotAvailable);
    if (fieldNames.size() != values.size()) Fail(adErrInvalidArgument);
    // Every value is checked before the row exists, so a failure adds nothing.
    std::vector<Variant> row(data_->level->Columns.size());
    for (size_t i = 0; i < fieldNames.size(); ++i) {
        const size_t column = ColumnIndex(fieldNames[i]);
        if (data_->level->Columns[column].Type == adChapter) Fail(adErrIllegalOperation);
        row[column] = ConvertFor(data_->level->Columns[column], values[i]);
    }
    data_->rows.push_back(std::move(row));
    rows_.push_back(data_->rows.size() - 1);
    position_ = static_cast<long>(rows_.size()) - 1;
    pending_ = false;
}

// Only clears the pending mark; SetValue has already written the cells.
void Recordset::Update() {
    if (IsBOF() || IsEOF()) Fail(adErrNoCurrentRecord);
    pending_ = false;
}

// Compares names without case and returns the first match.
size_t Recordset::ColumnIndex(const std::string& name) const {
    RequireOpen();
    const auto& columns = data_->level->Columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (win::EqualsNoCase(columns[i].Name, name)) return i;
    }
    Fail(adErrItemNotFound);
}

Field Recordset::Fields(const std::string& name) { return Field(shared_from_this(), ColumnIndex(name)); }

Field Recordset::Fields(long index) {
    RequireOpen();
    if (index < 0 || index >= FieldCount()) Fail(adErrItemNotFound);
    return Field(shared_from_this(), static_cast<size_t>(index));
}

long Recordset::FieldCount() const {
    RequireOpen();
    return static_cast<long>(data_->level->Columns.size());
}

// An empty recordset is both BOF and EOF.
bool Recordset::IsBOF() const {
    RequireOpen();
    return rows_.empty() || position_ < 0;
}

bool Recordset::IsEOF() const {
    RequireOpen();
    return rows_.empty() || position_ >= static_cast<long>(rows_.size());
}

void Recordset::MoveFirst() {
    RequireOpen();
    if (rows_.empty()) Fail(adErrNoCurrentRecord);
    pending_ = false;
    position_ = 0;
}

// Moving from the last row sets position to the row count, which is EOF; a further MoveNext fails.
void Recordset::MoveNext() {
    if (IsEOF()) Fail(adErrNoCurrentRecord);
    pending_ = false;
    ++position_;
}

void Recordset::MoveLast() {
    RequireOpen();
    if (rows_.empty()) Fail(adErrNoCurrentRecord);
    pending_ = false;
    position_ = static_cast<long>(rows_.size()) - 1;
}

long Recordset::RecordCount() const {
    RequireOpen();
    return static_cast<long>(rows_.size());
}

// Returns a 1-based position, so position_ 0 gives 1; the ADO markers cover the empty, BOF and EOF
// cases.
long Recordset::AbsolutePosition() const {
    RequireOpen();
    if (rows_.empty()) return adPosUnknown;
    if (position_ < 0) return adPosBOF;
    if (position_ >= static_cast<long>(rows_.size())) return adPosEOF;
    return position_ + 1;
}

// Turns the cursor position into an index into the shared rows.
size_t Recordset::CurrentRow() const {
    if (IsBOF() || IsEOF()) Fail(adErrNoCurrentRecord);
    return rows_[static_cast<size_t>(position_)];
}

const std::vector<ColumnInfo>& Recordset::Columns() const {
    RequireOpen();
    return data_->level->Columns;
}

// row is a position among the rows this recordset shows, not a data-row index.
Variant Recordset::Cell(long row, long column) const {
    RequireOpen();
    if (row < 0 || row >= static_cast<long>(rows_.size())) Fail(adErrInvalidArgument);
    if (column < 0 || column >= FieldCount()) Fail(adErrItemNotFound);
    return ValueAt(rows_[static_cast<size_t>(row)], static_cast<size_t>(column));
}

// A chapter column yields a freshly built recordset on every read.
Variant Recordset::ValueAt(size_t dataRow, size_t column) const {
    if (data_->level->Columns[column].Type == adChapter) return Chapter(dataRow, column);
    return data_->rows[dataRow][column];
}

// The chapter shares the child rowset and the parent's lock type, and shows only child rows whose
// RelateChild cell equals this row's RelateParent cell. For example, a parent key of Long 7
// matches child cells holding Long 7 but not Text "7". The lock is held because the index grows
// lazily and is shared.
RecordsetPtr Recordset::Chapter(size_t dataRow, size_t column) const {
    const ColumnInfo& info = data_->level->Columns[column];
    RecordsetPtr chapter(new Recordset());
    chapter->connection_ = connection_;
    chapter->lockType_ = lockType_;
    chapter->data_ = data_->children[column];
    chapter->state_ = adStateOpen;
    // An empty key relates to nothing, as a missing value would.
    const Variant& key = data_->rows[dataRow][static_cast<size_t>(info.RelateParent)];
    if (!key.IsEmpty()) {
        Rowset& child = *chapter->data_;
        const auto column = static_cast<size_t>(info.RelateChild);
        const std::lock_guard<std::mutex> lock(child.indexLock);
        chapter->rows_ = child.indexes[column].RowsOf(child.rows, column, key);
    }
    return chapter;
}

// Empty values pass into any column and chapter values are refused. Fail inside the try throws a
// data-conversion error, which the catch rethrows unchanged; any other error from the As calls
// becomes a data-conversion error. Column types not listed fall through to the illegal-operation
// error.
Variant Recordset::ConvertFor(const ColumnInfo& column, const Variant& value) const {
    if (value.IsEmpty()) return value;
    if (value.Type() == Variant::Kind::Chapter) Fail(adErrDataConversion);
    try {
        switch (column.Type) {
            case adInteger: {
                const long number = value.AsLong();
                if (number < INT32_MIN || number > INT32_MAX) Fail(adErrDataConversion);
                return number;
            }
            case adBoolean: return value.AsBool();
            case adVarChar: {
                // A text longer than its column is cut to fit rather than refused.
                std::string text = value.AsText();
                if (text.size() > static_cast<size_t>(column.DefinedSize)) text.resize(static_cast<size_t>(column.DefinedSize));
                return text;
            }
            default: break;
        }
    } catch (const win::RuntimeError& error) {
        if (error.Number == adErrDataConversion) throw;
        Fail(adErrDataConversion);
    }
    Fail(adErrIllegalOperation);
}

// CurrentRow is checked first, so a missing record is reported before a read-only lock. The value
// is converted before the lock is taken. The index sees both the old and the new value before the
// cell is overwritten, so the row can be removed from under its old key.
void Recordset::SetValueAt(size_t column, const Variant& value) {
    const size_t row = CurrentRow();
    if (lockType_ == adLockReadOnly) Fail(adErrFeatureNotAvailable);
    const ColumnInfo& info = data_->level->Columns[column];
    if (info.Type == adChapter) Fail(adErrIllegalOperation);
    Variant converted = ConvertFor(info, value);
    const std::lock_guard<std::mutex> lock(data_->indexLock);
    const auto index = data_->indexes.find(column);
    if (index != data_->indexes.end()) index->second.Changed(row, data_->rows[row][column], converted);
    data_->rows[row][column] = std::move(converted);
}

// Each accessor reads the column through the recordset, so it fails once the recordset is closed.
const std::string& Field::Name() const { return recordset_->Columns()[column_].Name; }
DataTypeEnum Field::Type() const { return recordset_->Columns()[column_].Type; }
long Field::DefinedSize() const { return recordset_->Columns()[column_].DefinedSize; }

// Reads the value of the recordset's current row, so it fails without a current record; chapter
// columns give a new recordset.
Variant Field::Value() const { return recordset_->ValueAt(recordset_->CurrentRow(), column_); }

void Field::SetValue(const Variant& value) { recordset_->SetValueAt(column_, value); }

}  // namespace ADODB
