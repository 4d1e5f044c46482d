/*
 * Tests Variant, the value held in a recordset cell: its kind (Empty, Long, Boolean, Text or
 * Chapter) and its conversions to long, text, bool and recordset. Conversions that can't be made
 * raise numbered runtime errors, caught here with ErrorOf.
 */
#include "components/RecordsetValue.h"

#include <gtest/gtest.h>

#include <functional>

#include "components/Recordset.h"
#include "os/types/RuntimeError.h"
#include "tests/support/RaisedError.h"

namespace {

using ADODB::Variant;
using vantrell::test::ErrorOf;

TEST(RecordsetValue, ConvertsBetweenKindsAsTheProductReadsThem) {
    const struct {
        Variant value;
        Variant::Kind kind;
        long asLong;
        const char* asText;
        bool asBool;
    } cases[] = {
        {Variant(), Variant::Kind::Empty, 0, "", false},
        {Variant(42), Variant::Kind::Long, 42, "42", true},
        {Variant(-7L), Variant::Kind::Long, -7, "-7", true},
        {Variant(0), Variant::Kind::Long, 0, "0", false},
        {Variant(true), Variant::Kind::Boolean, -1, "True", true},
        {Variant(false), Variant::Kind::Boolean, 0, "False", false},
        {Variant(" 12 "), Variant::Kind::Text, 12, " 12 ", true},
        {Variant("-3"), Variant::Kind::Text, -3, "-3", true},
        {Variant("0"), Variant::Kind::Text, 0, "0", false},
    };
    // Empty reads as 0, "" and false, while True reads as -1 and prints as True. Text with spaces
    // around its digits still converts to a number, and any nonzero value in these cases means
    // true.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.Type(), c.kind) << c.asText;
        EXPECT_EQ(c.value.AsLong(), c.asLong) << c.asText;
        EXPECT_EQ(c.value.AsText(), c.asText);
        EXPECT_EQ(c.value.AsBool(), c.asBool) << c.asText;
        // Only a chapter converts to a recordset; every kind in this table raises
        // vbErrObjectRequired.
        EXPECT_EQ(ErrorOf([&] { c.value.AsRecordset(); }), win::vbErrObjectRequired) << c.asText;
    }
    EXPECT_TRUE(Variant("TRUE").AsBool());
    EXPECT_FALSE(Variant("false").AsBool());
}

TEST(RecordsetValue, TextThatIsNoNumberAndChaptersAreTypeMismatches) {
    // Only whole decimal numbers convert: empty or blank text, signs alone, fractions and hex
    // prefixes are all mismatches for both the long and the bool conversions.
    const char* notNumbers[] = {"", "  ", "abc", "12a", "1.5", "-", "+", "0x10"};
    for (const char* text : notNumbers) {
        EXPECT_EQ(ErrorOf([&] { Variant(text).AsLong(); }), win::vbErrTypeMismatch) << text;
        EXPECT_EQ(ErrorOf([&] { Variant(text).AsBool(); }), win::vbErrTypeMismatch) << text;
    }
    // A number too large for a long gives vbErrOverflow rather than a mismatch.
    EXPECT_EQ(ErrorOf([&] { Variant("99999999999999999999999").AsLong(); }), win::vbErrOverflow);

    auto rs = ADODB::Recordset::Create();
    const Variant chapter(rs);
    EXPECT_EQ(chapter.Type(), Variant::Kind::Chapter);
    // The chapter gives back the same recordset pointer it was made from.
    EXPECT_EQ(chapter.AsRecordset(), rs);
    EXPECT_EQ(ErrorOf([&] { chapter.AsLong(); }), win::vbErrTypeMismatch);
    EXPECT_EQ(ErrorOf([&] { chapter.AsText(); }), win::vbErrTypeMismatch);
    EXPECT_EQ(ErrorOf([&] { chapter.AsBool(); }), win::vbErrTypeMismatch);
}

TEST(RecordsetValue, EqualityNeedsTheSameKind) {
    // int and long both make a Long, so these are equal. The three cases after it show values of
    // different kinds comparing unequal even when they would convert alike.
    EXPECT_EQ(Variant(1), Variant(1L));
    EXPECT_FALSE(Variant(1) == Variant("1"));
    EXPECT_FALSE(Variant(true) == Variant(-1));
    EXPECT_FALSE(Variant() == Variant(""));
    EXPECT_EQ(Variant(), Variant());
}

}  // namespace
