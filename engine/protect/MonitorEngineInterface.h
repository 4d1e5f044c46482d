#pragma once
// The default interface of Monitor_Engine, the class that runs the real-time shields, in its slot
// order. Every parameter is passed by reference; an omitted optional one is a null pointer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "os/ComBase.h"

inline constexpr win::CLSID CLSID_Monitor_Engine = win::MakeGuid("5555DAEC-0CD7-4766-B7FE-2FFECE68854D");

class _Monitor_Engine : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("AAEECD93-9A6A-44BF-8F84-5677AB18E9CD");

    // Takes the snapshots of the shield's locations and starts one watcher per location, each
    // reporting to the window `iTextBoxhWnd`. Does not check whether the shield runs already.
    virtual win::HRESULT StartPreDefiendSheild(vantrell::SHEILD_TYPE* iSheild, win::LONG* iTextBoxhWnd) = 0;
    // Drops the shield's snapshots and stops the watchers started with the same window; once it
    // returns, those locations send no further report.
    virtual win::HRESULT StopPreDefiendSheild(vantrell::SHEILD_TYPE* iSheild, win::LONG* iTextBoxhWnd) = 0;
    virtual win::HRESULT FillSheildData(vantrell::SHEILD_TYPE* s) = 0;
    // `s` is optional and plays no part.
    virtual win::HRESULT Add2SheildData(vantrell::ALERT_INFO* sItem, vantrell::SHEILD_TYPE* s) = 0;
    virtual win::HRESULT EraseSheildData(vantrell::SHEILD_TYPE* s) = 0;
    // `iShieldPathID` null means 0. `result` receives no array at all when nothing is new.
    virtual win::HRESULT GetChange(std::int16_t* iShieldPathID,
                                   std::optional<std::vector<vantrell::ALERT_INFO>>* result) = 0;
    // Re-takes the snapshot of one location only, and only while it has one (its shield runs), so
    // that a sibling's change still waiting to be reported is never taken in unseen. Nothing for a
    // number outside the locations.
    virtual win::HRESULT RefreshSheildPath(std::int16_t* iShieldPathID) = 0;
    // Puts back a start-up or browser-page value as the location's snapshot holds it (type and
    // data); `restored` false when the snapshot has no value of that name (a new one).
    virtual win::HRESULT RestoreSheildValue(std::int16_t* iShieldPathID, std::string* sValueName,
                                            win::VARIANT_BOOL* restored) = 0;

protected:
    ~_Monitor_Engine() = default;
};
