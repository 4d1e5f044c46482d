/*
 * Converts a stored field value to a whole number, text, a truth value or a child recordset,
 * raising an ADODB.Field run-time error when its kind cannot become the one asked for. Text
 * becomes a number only through ParseWholeNumber.
 */
#include "components/RecordsetValue.h"

#include <cerrno>
#include <cstdlib>

#include "os/types/RuntimeError.h"
#include "os/types/Text.h"

namespace ADODB {

namespace {

[[noreturn]] void TypeMismatch() { win::Raise(win::vbErrTypeMismatch, "ADODB.Field", "Type mismatch"); }

// A whole number with optional blanks around it and an optional sign.
long ParseWholeNumber(const std::string& text) {
    // Only spaces are trimmed, not tabs; empty text or text of spaces alone has no first character
    // and is a mismatch.
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string::npos) TypeMismatch();
    const std::string number = text.substr(first, last - first + 1);
    // A leading sign is skipped before the digit check, so " -42 " trims to "-42" and yields -42,
    // while "+" alone leaves no digit.
    size_t digits = (number[0] == '-' || number[0] == '+') ? 1 : 0;
    if (digits == number.size()) TypeMismatch();
    for (size_t i = digits; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9') TypeMismatch();
    }
    // strtol sets errno only on failure, so it is cleared first; an out-of-range number becomes an
    // overflow error instead of a clamped long.
    errno = 0;
    const long value = std::strtol(number.c_str(), nullptr, 10);
    if (errno == ERANGE) win::Raise(win::vbErrOverflow, "ADODB.Field", "Overflow");
    return value;
}

}  // namespace

long Variant::AsLong() const {
    switch (Type()) {
        case Kind::Empty: return 0;
        case Kind::Long: return std::get<long>(value_);
        // True reads as -1, which AsBool turns back into true.
        case Kind::Boolean: return std::get<bool>(value_) ? -1 : 0;
        case Kind::Text: return ParseWholeNumber(std::get<std::string>(value_));
        case Kind::Chapter: break;
    }
    TypeMismatch();
}

std::string Variant::AsText() const {
    switch (Type()) {
        case Kind::Empty: return "";
        case Kind::Long: return std::to_string(std::get<long>(value_));
        case Kind::Boolean: return std::get<bool>(value_) ? "True" : "False";
        case Kind::Text: return std::get<std::string>(value_);
        case Kind::Chapter: break;
    }
    TypeMismatch();
}

bool Variant::AsBool() const {
    switch (Type()) {
        case Kind::Empty: return false;
        case Kind::Long: return std::get<long>(value_) != 0;
        case Kind::Boolean: return std::get<bool>(value_);
        case Kind::Text: {
            const auto& text = std::get<std::string>(value_);
            // "true" or "FALSE" match in any case; any other text must be a whole number, so "2"
            // is true and "yes" a mismatch.
            if (win::EqualsNoCase(text, "True")) return true;
            if (win::EqualsNoCase(text, "False")) return false;
            return ParseWholeNumber(text) != 0;
        }
        case Kind::Chapter: break;
    }
    TypeMismatch();
}

RecordsetPtr Variant::AsRecordset() const {
    if (Type() != Kind::Chapter) win::Raise(win::vbErrObjectRequired, "ADODB.Field", "Object required");
    return std::get<RecordsetPtr>(value_);
}

}  // namespace ADODB
