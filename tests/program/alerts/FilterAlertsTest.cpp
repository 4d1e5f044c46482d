/*
 * Checks FilterAlerts, which rewrites a list of alert records in place. Each record it drops is
 * marked with Path_ID -1 rather than erased, so the list keeps its length and order, and Ids reads
 * the ids back to show which records went. A file record goes when a folder record at location 9
 * or 11 covers its parent, compared without regard to case, and only while the file exists on the
 * machine.
 */
#include "program/alerts/FilterAlerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestMachine.h"

namespace {

using vantrell::ALERT_INFO;
using vantrell::test::TestMachine;

ALERT_INFO Folder(int id, const std::string& item) {
    ALERT_INFO a;
    a.Path_ID = static_cast<std::int16_t>(id);
    a.sAlertItem = item;
    a.SAlertItemType = "FOLDER";
    return a;
}

ALERT_INFO Page(vantrell::REG_ITEM reg) {
    ALERT_INFO a;
    a.Path_ID = 10;
    a.sAlertItemReg = std::move(reg);
    a.SAlertItemType = "REG";
    return a;
}

std::vector<int> Ids(const std::vector<ALERT_INFO>& alerts) {
    std::vector<int> ids;
    for (const auto& a : alerts) ids.push_back(a.Path_ID);
    return ids;
}

TEST(FilterAlerts, DropsWhatAnotherRecordOrNothingCovers) {
    TestMachine m;
    // Only files that exist can be dropped as covered, so the covered ones are written here, and
    // gone.url is left unwritten.
    m.WriteFile("C:\\Fav\\New\\inside.url", "x");
    m.WriteFile("C:\\Fav\\outside.url", "x");
    m.WriteFile("C:\\Down\\NEW2\\a.ocx", "x");
    const struct {
        const char* name;
        std::vector<ALERT_INFO> alerts;
        std::vector<int> ids;
    } cases[] = {
        {"file inside a new folder goes, one elsewhere stays",
         {Folder(9, "C:\\Fav\\New"), Folder(9, "C:\\Fav\\New\\inside.url"), Folder(9, "C:\\Fav\\outside.url")},
         {9, -1, 9}},
        {"the folder may come after its file, parent compared in upper case",
         {Folder(11, "c:\\down\\new2\\A.OCX"), Folder(11, "C:\\Down\\New2")}, {-1, 11}},
        {"no folder record: every file stays",
         {Folder(9, "C:\\Fav\\New\\inside.url"), Folder(9, "C:\\Fav\\outside.url")}, {9, 9}},
        {"a folder of a non-folder location collects nothing",
         {Folder(13, "C:\\Fav\\New"), Folder(9, "C:\\Fav\\New\\inside.url")}, {13, 9}},
        {"empty folder item", {Folder(6, ""), Folder(12, "")}, {-1, 12}},
        {"browser value other than the three pages", {Page({}), Page({"K", "", "Start Page", "x"})}, {-1, 10}},
        {"a file that is gone stays", {Folder(9, "C:\\Fav\\New"), Folder(9, "C:\\Fav\\New\\gone.url")}, {9, 9}},
    };
    // c is a copy, because FilterAlerts changes its argument and the table is const. An empty item
    // goes at location 6 but stays at 12, and at location 10 a REG record is dropped unless its
    // value is a browser page name such as Start Page.
    for (auto c : cases) {
        modSheilds::FilterAlerts(c.alerts);
        EXPECT_EQ(Ids(c.alerts), c.ids) << c.name;
    }
    std::vector<ALERT_INFO> none;
    modSheilds::FilterAlerts(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
