/*
 * Tests an in-memory Recordset that accepts only SHAPE APPEND commands over a connection naming
 * the shaping provider with no data provider. Open parses the command into parent columns, plus a
 * chapter column for each nested SHAPE. A chapter's Child holds the child columns, and
 * RelateParent and RelateChild index the related pair. AddNew makes a pending current row that
 * Update or a move commits. Reading a chapter field yields a recordset of the child rows whose
 * related cell equals the parent row's key. Misuse raises numbered runtime errors, read here
 * through ErrorOf, which gives 0 when nothing is raised.
 */
#include "components/Recordset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os/types/RuntimeError.h"
#include "tests/support/RaisedError.h"

namespace {

using namespace ADODB;

// Both parts are needed, the shaping provider and a data provider of none; the connection cases
// further down show the error raised when either is missing.
const std::string kConnection = "provider=msdatashape;data provider=none;";
// The findings table of a scan, as the scan engine writes the command.
const std::string kResultsShape =
    std::string(" SHAPE APPEND new adInteger As ID, new adVarChar(70) As Threat_Name, ") +
    " New adVarChar(25) As Level, New adVarChar(30) As Recommended_Action, " +
    "((SHAPE APPEND new adInteger As ItemID, new adVarChar(201) As SubItem) " + "RELATE ID TO ItemID) As Threat";
using vantrell::test::ErrorOf;

// Opens the findings shape with a static cursor and an optimistic lock. Without that lock the
// recordset is read-only and AddNew fails, as ReadOnlyLockRefusesChanges shows.
RecordsetPtr OpenResults() {
    auto rs = Recordset::Create();
    rs->SetActiveConnection(kConnection);
    rs->Open(kResultsShape, "", adOpenStatic, adLockOptimistic, -1);
    return rs;
}

// What the findings recorder does for one finding: a parent row for a new threat, then a child
// row through the chapter of the current parent row.
void AddThreat(Recordset& rs, long id, const std::string& name) {
    // AddNew makes the new row current, so the SetValue calls below write into it while it is
    // still pending.
    rs.AddNew();
    rs.Fields("ID").SetValue(id);
    rs.Fields("Threat_Name").SetValue(name);
    rs.Fields("Level").SetValue("High");
    rs.Fields("Recommended_Action").SetValue("Remove");
}

void AddItem(Recordset& rs, long id, const std::string& item) {
    // The chapter is read from the current parent row; adding to it with name and value lists
    // commits the child row at once.
    auto items = rs.Fields("Threat").Value().AsRecordset();
    items->AddNew({"ItemID", "SubItem"}, {id, item});
}

std::vector<std::string> ChildItems(const RecordsetPtr& chapter) {
    std::vector<std::string> items;
    // An empty recordset is at both BOF and EOF, and MoveFirst on it would raise
    // adErrNoCurrentRecord, so an empty list is returned first.
    if (chapter->IsBOF() && chapter->IsEOF()) return items;
    for (chapter->MoveFirst(); !chapter->IsEOF(); chapter->MoveNext()) {
        items.push_back(chapter->Fields("SubItem").Value().AsText());
    }
    return items;
}

TEST(Recordset, ShapeCommandBuildsParentColumnsAndTheThreatChapter) {
    auto rs = Recordset::Create();
    EXPECT_EQ(rs->State(), adStateClosed);
    rs->SetActiveConnection(kConnection);
    rs->Open(kResultsShape, "", adOpenStatic, adLockOptimistic, -1);
    ASSERT_EQ(rs->State(), adStateOpen);

    const auto& columns = rs->Columns();
    // Four plain columns plus one chapter column, which takes the name given after AS of the
    // nested shape.
    ASSERT_EQ(columns.size(), 5u);
    const struct {
        const char* name;
        DataTypeEnum type;
        long size;
    } parent[] = {{"ID", adInteger, 4},
                  {"Threat_Name", adVarChar, 70},
                  {"Level", adVarChar, 25},
                  {"Recommended_Action", adVarChar, 30},
                  {"Threat", adChapter, 0}};
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].Name, parent[i].name);
        EXPECT_EQ(columns[i].Type, parent[i].type) << parent[i].name;
        // adInteger columns report a size of 4, adVarChar the width given in parentheses, and the
        // chapter 0.
        EXPECT_EQ(columns[i].DefinedSize, parent[i].size) << parent[i].name;
        EXPECT_EQ(rs->Fields(static_cast<long>(i)).Name(), parent[i].name);
    }
    const auto& chapter = columns[4];
    ASSERT_TRUE(chapter.Child);
    ASSERT_EQ(chapter.Child->Columns.size(), 2u);
    EXPECT_EQ(chapter.Child->Columns[0].Name, "ItemID");
    EXPECT_EQ(chapter.Child->Columns[0].Type, adInteger);
    EXPECT_EQ(chapter.Child->Columns[1].Name, "SubItem");
    EXPECT_EQ(chapter.Child->Columns[1].Type, adVarChar);
    EXPECT_EQ(chapter.Child->Columns[1].DefinedSize, 201);
    // Both indexes are 0 because ID is parent column 0 and ItemID is child column 0.
    EXPECT_EQ(chapter.RelateParent, 0);
    EXPECT_EQ(chapter.RelateChild, 0);

    // A new recordset has no rows: at both its beginning and its end.
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->RecordCount(), 0);
    // With no rows there is no row number, so the position is adPosUnknown.
    EXPECT_EQ(rs->AbsolutePosition(), adPosUnknown);
    EXPECT_EQ(rs->FieldCount(), 5);
}

TEST(Recordset, ShapeSyntaxIsReadLooselyWhereTheProviderIs) {
    // Keywords, type names and RELATE names are all matched without regard to case. In the third
    // command K finds k, and id finds Id, which is declared after the chapter.
    const char* accepted[] = {
        "shape append new adinteger as a",
        "SHAPE APPEND NEW adBoolean AS Flag, NEW adVarChar(1) AS c",
        // The related parent column may follow its chapter.
        "SHAPE APPEND ((SHAPE APPEND NEW adInteger AS k) RELATE id TO K) AS ch, NEW adInteger AS Id",
        // Chapters inside chapters.
        "SHAPE APPEND NEW adInteger AS a, ((SHAPE APPEND NEW adInteger AS b, ((SHAPE APPEND NEW adInteger AS c) "
        "RELATE b TO c) AS inner) RELATE a TO b) AS outer",
    };
    for (const char* command : accepted) {
        auto rs = Recordset::Create();
        EXPECT_EQ(ErrorOf([&] { rs->Open(command, kConnection); }), 0) << command;
        EXPECT_EQ(rs->State(), adStateOpen) << command;
    }
}

TEST(Recordset, RejectsOtherCommandsAndStaysClosed) {
    // Wraps the command 200 times, each pass making the previous command the chapter of a new
    // parent, for 201 levels in all; this depth is expected to fail with adErrShapeCommand like
    // the malformed commands.
    std::string deep = "SHAPE APPEND NEW adInteger AS a";
    for (int i = 0; i < 200; ++i) {
        deep = "SHAPE APPEND NEW adInteger AS a, ((" + deep + ") RELATE a TO a) AS c";
    }
    // Among these are: no SHAPE keyword, a data source in braces, a missing or misplaced AS,
    // adDate, and adVarChar with no width, an empty one, or widths of 0, 8001 or past the long
    // range. Also rejected are duplicate names differing only in case, trailing text, RELATE
    // naming a missing column or the chapter itself, a text column related to an integer, and
    // unbalanced parentheses.
    const std::string rejected[] = {
        "",
        "SELECT * FROM Threats",
        "SHAPE {SELECT * FROM t} APPEND NEW adInteger AS a",
        "SHAPE APPEND NEW adInteger",
        "SHAPE APPEND NEW adInteger AS",
        "SHAPE APPEND NEW adInteger a",
        "SHAPE APPEND NEW adDate AS d",
        "SHAPE APPEND NEW adVarChar AS s",
        "SHAPE APPEND NEW adVarChar() AS s",
        "SHAPE APPEND NEW adVarChar(0) AS s",
        "SHAPE APPEND NEW adVarChar(8001) AS s",
        "SHAPE APPEND NEW adVarChar(99999999999999999999) AS s",
        "SHAPE APPEND NEW adInteger AS a, NEW adInteger AS A",
        "SHAPE APPEND NEW adInteger AS a,",
        "SHAPE APPEND NEW adInteger AS a extra",
        "SHAPE APPEND NEW adInteger AS a; DROP TABLE x",
        "SHAPE APPEND NEW adInteger AS a, ((SHAPE APPEND NEW adInteger AS b) RELATE x TO b) AS c",
        "SHAPE APPEND NEW adInteger AS a, ((SHAPE APPEND NEW adInteger AS b) RELATE a TO x) AS c",
        "SHAPE APPEND NEW adInteger AS a, ((SHAPE APPEND NEW adInteger AS b) RELATE c TO b) AS c",
        "SHAPE APPEND NEW adVarChar(5) AS a, ((SHAPE APPEND NEW adInteger AS b) RELATE a TO b) AS c",
        "SHAPE APPEND NEW adInteger AS a, ((SHAPE APPEND NEW adInteger AS b) RELATE a TO b AS c",
        "SHAPE APPEND NEW adInteger AS a, (SHAPE APPEND NEW adInteger AS b RELATE a TO b) AS c",
        kResultsShape + ")",
        deep,
    };
    for (const auto& command : rejected) {
        auto rs = Recordset::Create();
        rs->SetActiveConnection(kConnection);
        EXPECT_EQ(ErrorOf([&] { rs->Open(command, "", adOpenStatic, adLockOptimistic, -1); }), adErrShapeCommand)
            << command.substr(0, 120);
        // A failed Open leaves the recordset closed rather than half open.
        EXPECT_EQ(rs->State(), adStateClosed);
    }
}

TEST(Recordset, OpensOnlyThroughTheShapingProviderWithoutDataSource) {
    const struct {
        const char* connection;
        long error;
    } cases[] = {
        {"provider=msdatashape;data provider=none;", 0},
        {" Provider = MSDataShape ; Data Provider = NONE ", 0},
        {"data provider=none;provider=msdatashape", 0},
        {"", adErrInvalidConnection},
        {"   ", adErrInvalidConnection},
        {"provider=msdatashape;garbage;data provider=none", adErrInvalidConnection},
        {"provider=sqloledb;data source=x", adErrProviderNotFound},
        {"provider=msdatashape", adErrProviderNotFound},
        {"provider=msdatashape;data provider=sqloledb", adErrProviderNotFound},
    };
    // Keys and values are matched without regard to case or surrounding spaces and in any order.
    // An empty or malformed part gives adErrInvalidConnection. A well-formed string naming another
    // provider, or lacking a data provider of none, gives adErrProviderNotFound.
    for (const auto& c : cases) {
        auto rs = Recordset::Create();
        rs->SetActiveConnection(c.connection);
        EXPECT_EQ(ErrorOf([&] { rs->Open(kResultsShape, "", adOpenStatic, adLockOptimistic, -1); }), c.error)
            << c.connection;
        // A failing connection leaves the recordset closed; a good one leaves it open.
        EXPECT_EQ(rs->State(), c.error ? adStateClosed : adStateOpen) << c.connection;
    }
    // The connection argument of Open takes the place of the one set before.
    auto rs = Recordset::Create();
    // This connection alone would fail with adErrProviderNotFound, so the open state below shows
    // the connection passed to Open was the one used.
    rs->SetActiveConnection("provider=sqloledb");
    rs->Open(kResultsShape, kConnection, adOpenStatic, adLockOptimistic);
    EXPECT_EQ(rs->State(), adStateOpen);
}

TEST(Recordset, StateGuardsOpenCloseAndEveryReadOfAClosedRecordset) {
    auto rs = Recordset::Create();
    // Each step is expected to raise adErrObjectClosed, both on a recordset never opened and again
    // after Close; Close itself is in the list.
    const std::vector<std::function<void()>> closedSteps = {
        [&] { rs->IsBOF(); },         [&] { rs->IsEOF(); },
        [&] { rs->MoveFirst(); },     [&] { rs->MoveNext(); },
        [&] { rs->MoveLast(); },      [&] { rs->RecordCount(); },
        [&] { rs->AbsolutePosition(); }, [&] { rs->AddNew(); },
        [&] { rs->Update(); },        [&] { rs->Fields("ID"); },
        [&] { rs->Fields(0); },       [&] { rs->Columns(); },
        [&] { rs->Close(); },
    };
    for (size_t i = 0; i < closedSteps.size(); ++i) EXPECT_EQ(ErrorOf(closedSteps[i]), adErrObjectClosed) << i;

    rs->Open(kResultsShape, kConnection, adOpenStatic, adLockOptimistic);
    // Opening twice, or changing the connection while open, raises adErrObjectOpen instead.
    EXPECT_EQ(ErrorOf([&] { rs->Open(kResultsShape, kConnection); }), adErrObjectOpen);
    EXPECT_EQ(ErrorOf([&] { rs->SetActiveConnection(kConnection); }), adErrObjectOpen);
    AddThreat(*rs, 0, "Old");
    // The Field handle stays tied to its recordset, so after Close, reading through it raises
    // adErrObjectClosed like any other read.
    auto field = rs->Fields("Threat_Name");
    rs->Close();
    EXPECT_EQ(rs->State(), adStateClosed);
    for (size_t i = 0; i < closedSteps.size(); ++i) EXPECT_EQ(ErrorOf(closedSteps[i]), adErrObjectClosed) << i;
    EXPECT_EQ(ErrorOf([&] { field.Value(); }), adErrObjectClosed);

    // Opened again, it starts empty.
    rs->Open(kResultsShape, kConnection, adOpenStatic, adLockOptimistic);
    // Close discards the rows, so the Old threat is gone once the recordset is reopened.
    EXPECT_EQ(rs->RecordCount(), 0);
}

TEST(Recordset, RecorderFillsParentsAndChildRowsRelatedById) {
    auto rs = OpenResults();
    AddThreat(*rs, 0, "Trojan.A");
    // The new parent row stays pending until Update or a move commits it.
    EXPECT_TRUE(rs->Pending());
    AddItem(*rs, 0, "C:\\evil.exe");
    AddItem(*rs, 0, "HKLM\\Software\\Evil=Run");
    EXPECT_TRUE(rs->Pending());  // the child rows leave the parent's new row pending

    AddThreat(*rs, 1, "Adware.B");
    AddItem(*rs, 1, "C:\\adware.dll");
    // A later finding of the first threat goes through the newest threat's chapter; its ItemID
    // relates it to its own threat.
    auto newest = rs->Fields("Threat").Value().AsRecordset();
    // ItemID 0 ties this row to Trojan.A even though it goes through Adware.B's chapter. Read
    // later from Trojan.A's row, it appears after that threat's two earlier items.
    newest->AddNew({"ItemID", "SubItem"}, {0L, "C:\\late.txt"});
    EXPECT_EQ(newest->Fields("SubItem").Value().AsText(), "C:\\late.txt");
    EXPECT_EQ(newest->RecordCount(), 2);  // rows added through a chapter stay in it

    // The scan's end moves to the first row, which commits the pending parent.
    ASSERT_FALSE(rs->IsBOF() && rs->IsEOF());
    // MoveFirst commits the pending parent before moving, which is why the count becomes 2.
    rs->MoveFirst();
    EXPECT_FALSE(rs->Pending());
    EXPECT_EQ(rs->RecordCount(), 2);

    EXPECT_EQ(rs->Fields("ID").Value().AsLong(), 0);
    EXPECT_EQ(rs->Fields("Threat_Name").Value().AsText(), "Trojan.A");
    EXPECT_EQ(ChildItems(rs->Fields("Threat").Value().AsRecordset()),
              (std::vector<std::string>{"C:\\evil.exe", "HKLM\\Software\\Evil=Run", "C:\\late.txt"}));
    auto chapter = rs->Fields("Threat").Value().AsRecordset();
    // A chapter freshly read from a parent is positioned on its first child row, whose ItemID here
    // is 0.
    EXPECT_EQ(chapter->Fields("ItemID").Value(), Variant(0L));

    rs->MoveNext();
    EXPECT_EQ(rs->Fields("Threat_Name").Value().AsText(), "Adware.B");
    EXPECT_EQ(ChildItems(rs->Fields("Threat").Value().AsRecordset()), std::vector<std::string>{"C:\\adware.dll"});

    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    // Past the last row EOF is true, and any field read raises adErrNoCurrentRecord.
    EXPECT_EQ(ErrorOf([&] { rs->Fields("Threat").Value(); }), adErrNoCurrentRecord);
}

TEST(Recordset, CursorFollowsBofEofRules) {
    auto rs = OpenResults();
    // On an empty recordset every move, every field read or write, and Update raise
    // adErrNoCurrentRecord.
    EXPECT_EQ(ErrorOf([&] { rs->MoveFirst(); }), adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->MoveLast(); }), adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("ID").Value(); }), adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("ID").SetValue(1); }), adErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), adErrNoCurrentRecord);

    for (long id = 0; id < 3; ++id) AddThreat(*rs, id, "T" + std::to_string(id));
    // Positions are 1-based, and each AddNew commits the row before it, so the third new row is at
    // 3.
    EXPECT_EQ(rs->AbsolutePosition(), 3);  // a new row is the current row
    // Update commits the last pending row.
    rs->Update();
    EXPECT_FALSE(rs->Pending());

    rs->MoveFirst();
    std::vector<long> positions;
    std::vector<long> ids;
    while (!rs->IsEOF()) {
        EXPECT_FALSE(rs->IsBOF());
        positions.push_back(rs->AbsolutePosition());
        ids.push_back(rs->Fields("ID").Value().AsLong());
        rs->MoveNext();
    }
    EXPECT_EQ(positions, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(ids, (std::vector<long>{0, 1, 2}));
    // After stepping past the last row, the position is adPosEOF while BOF stays false.
    EXPECT_EQ(rs->AbsolutePosition(), adPosEOF);
    EXPECT_FALSE(rs->IsBOF());
    // The error is caught as an object so that both its number and its description text can be
    // checked.
    const auto error = [&] {
        try {
            rs->MoveNext();
        } catch (const win::RuntimeError& e) {
            return e;
        }
        // Number 0 is returned when MoveNext raised nothing, so the check below would then fail.
        return win::RuntimeError(0, "", "");
    }();
    EXPECT_EQ(error.Number, adErrNoCurrentRecord);
    EXPECT_EQ(error.Description,
              "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
              "current record.");

    // MoveLast leaves EOF and lands on the third row, T2.
    rs->MoveLast();
    EXPECT_EQ(rs->Fields("Threat_Name").Value().AsText(), "T2");
    EXPECT_FALSE(rs->IsEOF());
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("Threat_Name").Value().AsText(), "T0");
}

TEST(Recordset, FieldValuesTakeTheirColumnsType) {
    auto rs = OpenResults();
    rs->AddNew();
    // A new row's fields are empty; its chapter relates to nothing yet.
    EXPECT_TRUE(rs->Fields("ID").Value().IsEmpty());
    EXPECT_EQ(rs->Fields("Threat").Value().AsRecordset()->RecordCount(), 0);

    // Field names match without regard to case, and text is converted to the column's integer
    // type, so "7" is stored as Long 7.
    rs->Fields("id").SetValue("7");
    EXPECT_EQ(rs->Fields("ID").Value(), Variant(7L));
    EXPECT_EQ(ErrorOf([&] { rs->Fields("ID").SetValue("seven"); }), adErrDataConversion);
    // 3000000000 exceeds a 4-byte adInteger, so the write is refused and the stored 7 is kept.
    EXPECT_EQ(ErrorOf([&] { rs->Fields("ID").SetValue(3000000000L); }), adErrDataConversion);
    EXPECT_EQ(rs->Fields("ID").Value(), Variant(7L));
    // A number written to a text column is stored as its text, "2".
    rs->Fields("Level").SetValue(2);
    EXPECT_EQ(rs->Fields("Level").Value(), Variant("2"));

    // Texts longer than their column are cut to its width.
    rs->Fields("Threat_Name").SetValue(std::string(100, 'n'));
    EXPECT_EQ(rs->Fields("Threat_Name").Value().AsText(), std::string(70, 'n'));
    // ItemID 7 matches the new parent's ID, so the child row shows through that parent's chapter,
    // its 300 characters cut to SubItem's 201.
    AddItem(*rs, 7, std::string(300, 's'));
    EXPECT_EQ(rs->Fields("Threat").Value().AsRecordset()->Fields("SubItem").Value().AsText(), std::string(201, 's'));

    // A chapter column can't be written, and a chapter value can't be converted to text.
    EXPECT_EQ(ErrorOf([&] { rs->Fields("Threat").SetValue(1); }), adErrIllegalOperation);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("Level").SetValue(rs->Fields("Threat").Value()); }), adErrDataConversion);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("NoSuchField"); }), adErrItemNotFound);
    // Index 5 is one past the last of the five columns.
    EXPECT_EQ(ErrorOf([&] { rs->Fields(5); }), adErrItemNotFound);
    EXPECT_EQ(ErrorOf([&] { rs->Fields(-1); }), adErrItemNotFound);

    auto flags = Recordset::Create();
    flags->Open("SHAPE APPEND NEW adBoolean AS On", kConnection, adOpenStatic, adLockOptimistic);
    flags->AddNew();
    const struct {
        Variant in;
        bool out;
    } booleans[] = {{true, true}, {false, false}, {-1, true}, {0, false}, {"true", true}, {"False", false}};
    // A Boolean column takes true and false, the integers -1 and 0, and the words true and false
    // in any case; other text raises adErrDataConversion.
    for (const auto& c : booleans) {
        flags->Fields("On").SetValue(c.in);
        EXPECT_EQ(flags->Fields("On").Value(), Variant(c.out)) << c.in.AsText();
    }
    EXPECT_EQ(ErrorOf([&] { flags->Fields("On").SetValue("maybe"); }), adErrDataConversion);
}

TEST(Recordset, AddNewWithListsAddsNothingWhenAValueDoesNotFit) {
    auto rs = OpenResults();
    AddThreat(*rs, 0, "T");
    auto items = rs->Fields("Threat").Value().AsRecordset();
    // Each failing call adds no row: one value for two names, text that is no number for ItemID,
    // and an unknown field name all raise before anything is stored.
    EXPECT_EQ(ErrorOf([&] { items->AddNew({"ItemID", "SubItem"}, {0L}); }), adErrInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { items->AddNew({"ItemID", "SubItem"}, {"x", "C:\\a"}); }), adErrDataConversion);
    EXPECT_EQ(ErrorOf([&] { items->AddNew({"ItemID", "Nope"}, {0L, "C:\\a"}); }), adErrItemNotFound);
    EXPECT_EQ(items->RecordCount(), 0);
    EXPECT_EQ(rs->Fields("Threat").Value().AsRecordset()->RecordCount(), 0);

    // Names may come in any order. The row is committed at once, so nothing is pending and the
    // parent's chapter counts it.
    items->AddNew({"SubItem", "ItemID"}, {"C:\\a", 0L});
    EXPECT_FALSE(items->Pending());
    EXPECT_EQ(rs->Fields("Threat").Value().AsRecordset()->RecordCount(), 1);
}

TEST(Recordset, ReadOnlyLockRefusesChanges) {
    auto rs = Recordset::Create();
    rs->Open(kResultsShape, kConnection);
    // Open without a lock type gives adLockReadOnly, under which both forms of AddNew raise
    // adErrFeatureNotAvailable.
    EXPECT_EQ(rs->LockType(), adLockReadOnly);
    EXPECT_EQ(ErrorOf([&] { rs->AddNew(); }), adErrFeatureNotAvailable);
    EXPECT_EQ(ErrorOf([&] { rs->AddNew({"ID"}, {1}); }), adErrFeatureNotAvailable);
    EXPECT_EQ(rs->RecordCount(), 0);
}

TEST(Recordset, ReadApiShowsRowsAndChildRowsWithoutMovingTheCursor) {
    auto rs = OpenResults();
    AddThreat(*rs, 0, "Trojan.A");
    AddItem(*rs, 0, "C:\\a.exe");
    AddThreat(*rs, 1, "Adware.B");
    rs->MoveFirst();

    ASSERT_EQ(rs->RecordCount(), 2);
    // Cell takes a 0-based row and column, so row 1, column 1 is the second threat's name.
    EXPECT_EQ(rs->Cell(1, 1).AsText(), "Adware.B");
    EXPECT_EQ(rs->Cell(0, 2).AsText(), "High");
    // Column 4 is the chapter, whose value is a recordset of that row's child rows.
    auto children = rs->Cell(0, 4).AsRecordset();
    ASSERT_EQ(children->Columns().size(), 2u);
    ASSERT_EQ(children->RecordCount(), 1);
    EXPECT_EQ(children->Cell(0, 1).AsText(), "C:\\a.exe");
    EXPECT_EQ(rs->Cell(1, 4).AsRecordset()->RecordCount(), 0);
    // Reading cells leaves the cursor where MoveFirst put it, at position 1.
    EXPECT_EQ(rs->AbsolutePosition(), 1);

    // A row outside 0 to RecordCount minus 1 raises adErrInvalidArgument, while a column past the
    // last raises adErrItemNotFound.
    EXPECT_EQ(ErrorOf([&] { rs->Cell(2, 0); }), adErrInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs->Cell(-1, 0); }), adErrInvalidArgument);
    EXPECT_EQ(ErrorOf([&] { rs->Cell(0, 5); }), adErrItemNotFound);
}

TEST(Recordset, ChaptersFollowRowsAddedAndRelatedCellsChangedAfterAnEarlierRead) {
    auto rs = OpenResults();
    for (long id = 0; id < 3; ++id) AddThreat(*rs, id, "T" + std::to_string(id));
    rs->MoveFirst();
    // Each call reads the chapter anew from the parent row, so it shows the child rows as they
    // stand at that moment.
    const auto items = [&](long row) { return ChildItems(rs->Cell(row, 4).AsRecordset()); };
    EXPECT_TRUE(items(0).empty());  // read before any child row exists

    // A chapter read from row 2 can add rows for any parent, since only the ItemID decides where a
    // row appears.
    auto chapter = rs->Cell(2, 4).AsRecordset();
    chapter->AddNew({"ItemID", "SubItem"}, {0L, "a"});
    chapter->AddNew({"ItemID", "SubItem"}, {2L, "b"});
    chapter->AddNew({"ItemID", "SubItem"}, {0L, "c"});
    EXPECT_EQ(items(0), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(items(2), std::vector<std::string>{"b"});

    // A child row whose related cell changes moves to the other parent, in row order; a row made
    // empty relates to nothing.
    chapter->AddNew();
    chapter->Fields("SubItem").SetValue("d");
    EXPECT_EQ(items(0), (std::vector<std::string>{"a", "c"}));
    chapter->Fields("ItemID").SetValue(1L);
    EXPECT_EQ(items(1), std::vector<std::string>{"d"});
    auto first = rs->Cell(0, 4).AsRecordset();
    first->MoveFirst();
    first->Fields("ItemID").SetValue(2L);
    // Row a moves from parent 0 to parent 2 and is listed before b, because rows keep the order in
    // which they were added.
    EXPECT_EQ(items(0), std::vector<std::string>{"c"});
    EXPECT_EQ(items(2), (std::vector<std::string>{"a", "b"}));
    // Emptying the ItemID removes a from parent 2 as well.
    first->Fields("ItemID").SetValue(Variant());
    EXPECT_EQ(items(2), std::vector<std::string>{"b"});

    // A parent without a key has no child rows.
    rs->MoveFirst();
    // Emptying parent 0's ID makes c, whose ItemID is 0, vanish from that parent's chapter.
    rs->Fields("ID").SetValue(Variant());
    EXPECT_TRUE(items(0).empty());
}

TEST(Recordset, ChapterOutlivesItsParentAndRecordsetsShareNoRows) {
    RecordsetPtr chapter;
    {
        auto rs = OpenResults();
        AddThreat(*rs, 4, "T");
        AddItem(*rs, 4, "C:\\kept.txt");
        // The chapter keeps its child rows after the parent recordset is closed and leaves scope.
        chapter = rs->Fields("Threat").Value().AsRecordset();
        rs->Close();
    }
    EXPECT_EQ(ChildItems(chapter), std::vector<std::string>{"C:\\kept.txt"});
    // The Field outlives the temporary recordset it came from and still reports its name.
    auto field = OpenResults()->Fields("Threat_Name");
    EXPECT_EQ(field.Name(), "Threat_Name");

    // A second scan's recordset replaces the first and starts empty.
    auto first = OpenResults();
    AddThreat(*first, 0, "T");
    // The first recordset keeps its row while the second starts empty: the two share no rows.
    auto second = OpenResults();
    EXPECT_EQ(second->RecordCount(), 0);
    EXPECT_EQ(first->RecordCount(), 1);
}

}  // namespace
