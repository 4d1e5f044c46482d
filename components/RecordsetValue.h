#pragma once
// The value of a recordset field: empty, a whole number, text, a truth value or, for a chapter
// field, the child recordset of the row.
#include <memory>
#include <string>
#include <variant>

namespace ADODB {

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

class Variant {
public:
    enum class Kind { Empty, Long, Text, Boolean, Chapter };

    Variant() = default;
    Variant(int value) : value_(static_cast<long>(value)) {}
    Variant(long value) : value_(value) {}
    Variant(bool value) : value_(value) {}
    Variant(const char* value) : value_(std::string(value)) {}
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(RecordsetPtr value) : value_(std::move(value)) {}

    Kind Type() const { return static_cast<Kind>(value_.index()); }
    bool IsEmpty() const { return Type() == Kind::Empty; }

    // Conversions as the product's code expects them: empty reads as 0, "" or False; text that is
    // not a whole number, or a chapter read as a plain value, is a type mismatch (error 13).
    long AsLong() const;
    std::string AsText() const;
    bool AsBool() const;
    // The child recordset of a chapter field; anything else is a type mismatch.
    RecordsetPtr AsRecordset() const;

    // Same kind and same value; chapters compare by object.
    bool operator==(const Variant& other) const { return value_ == other.value_; }

private:
    std::variant<std::monostate, long, std::string, bool, RecordsetPtr> value_;
};

}  // namespace ADODB
