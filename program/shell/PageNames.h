#pragma once
// The names of the program's pages, as the page table, the router and the pages themselves know
// them (the names of the forms that own the main movie in turn).
namespace vantrell::shell::page {

// The home page: the main form's own, with no page form of its own.
inline constexpr char Home[] = "frmMain";
inline constexpr char Scan[] = "frmScan";
inline constexpr char Results[] = "frmResults";
inline constexpr char Settings[] = "frmSettings";
inline constexpr char Tools[] = "frmTools";
inline constexpr char Privacy[] = "frmXPPrivolt";

}  // namespace vantrell::shell::page
