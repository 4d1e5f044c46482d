#pragma once
// Configuration values of the program: fixed defaults that a machine-wide setting can override.
#include <string>
#include <vector>

namespace vantrell {

// The host names that the hosts-file cleaning at start-up drops from the hosts file: the
// product's own sites, so that no entry can cut the program off from them. Blank-separated,
// matched without regard to case. The shipped names are placeholders under the reserved
// ".example" domain; an installation sets its own in the REG_SZ value "Hosts Word List" of
// "HKEY_LOCAL_MACHINE\SOFTWARE\Vantrell".
inline constexpr char kDefaultHostsWordList[] =
    "vantrell.example vantrellsoft.example vantrell-update.example vantrell-shield.example "
    "vantrell-cleaner.example vantrell-privacy.example vantrellsoft-shop.example";
inline constexpr char kHostsWordListKey[] = "SOFTWARE\\Vantrell";
inline constexpr char kHostsWordListValue[] = "Hosts Word List";

// The words of the list in force (the setting when it holds any word, else the default), in
// lower case, in their order.
std::vector<std::string> HostsWordList();

}  // namespace vantrell
