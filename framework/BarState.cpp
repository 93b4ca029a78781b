#include "framework/BarState.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/App.h"
#include "framework/ControlBar.h"
#include "framework/Format.h"

namespace {

std::wstring SummarySection(const wchar_t* prefix)
{
    return Format(L"%s-Summary", prefix);
}

std::wstring BarSection(const wchar_t* prefix, int index)
{
    return Format(L"%s-Bar%d", prefix, index);
}

// The saved bar count, or -1 when none is saved.
int SavedBarCount(CWinApp& app, const wchar_t* prefix)
{
    return static_cast<int>(app.GetProfileInt(SummarySection(prefix).c_str(), L"Bars", -1));
}

}  // namespace

BOOL AfxSaveBarState(HWND frame, const wchar_t* prefix)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr || frame == nullptr || prefix == nullptr)
        return FALSE;
    std::vector<CControlBar*> bars;
    for (CControlBar* bar : CControlBar::FindBars(frame)) {
        if (bar->GetDlgCtrlID() != 0)
            bars.push_back(bar);
    }
    const int oldCount = SavedBarCount(*app, prefix);
    BOOL written = TRUE;
    for (int index = 0; index < static_cast<int>(bars.size()); ++index) {
        std::wstring section = BarSection(prefix, index);
        written &= app->WriteProfileInt(section.c_str(), L"BarID", static_cast<int>(bars[index]->GetDlgCtrlID()));
        written &= app->WriteProfileInt(section.c_str(), L"Visible", bars[index]->IsVisible() ? 1 : 0);
    }
    // Sections of bars a previous run had beyond today's count would only mislead.
    // They are removed up to the first that is missing, never by the stored count,
    // which may be anything.
    for (int index = static_cast<int>(bars.size()); index < oldCount; ++index) {
        std::wstring section = BarSection(prefix, index);
        if (app->GetProfileInt(section.c_str(), L"BarID", 0) == 0)
            break;
        app->WriteProfileString(section.c_str(), nullptr, nullptr);
    }
    written &= app->WriteProfileInt(SummarySection(prefix).c_str(), L"Bars", static_cast<int>(bars.size()));
    return written;
}

BOOL AfxLoadBarState(HWND frame, const wchar_t* prefix)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr || frame == nullptr || prefix == nullptr)
        return FALSE;
    const int count = SavedBarCount(*app, prefix);
    if (count < 0)
        return FALSE;
    // The frame's windows are walked once: each window asked costs a round trip.
    const std::vector<CControlBar*> bars = CControlBar::FindBars(frame);
    std::vector<UINT> ids;
    ids.reserve(bars.size());
    for (CControlBar* bar : bars)
        ids.push_back(static_cast<UINT>(bar->GetDlgCtrlID()));
    // No more sections are read than the frame has bars: the stored count may be
    // anything.
    const int readable = std::min(count, static_cast<int>(bars.size()));
    for (int index = 0; index < readable; ++index) {
        std::wstring section = BarSection(prefix, index);
        UINT id = app->GetProfileInt(section.c_str(), L"BarID", 0);
        const auto found = id != 0 ? std::find(ids.begin(), ids.end(), id) : ids.end();
        if (found == ids.end())
            continue;
        CControlBar* bar = bars[static_cast<size_t>(found - ids.begin())];
        BOOL visible = app->GetProfileInt(section.c_str(), L"Visible", 1) != 0;
        if (visible != bar->IsVisible())
            bar->Show(visible);
    }
    return TRUE;
}
