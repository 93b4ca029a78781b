// The value list's bulk commands beside the raw calls of the same work, in the same
// run on the real main window (hidden):
// - deleting 5,000 selected values in one go (DeleteSelectedItems, its question
//   answered Yes) beside RegDeleteValueW in a loop on the key opened once;
// - select all plus invert selection on a key of 70,000 values beside setting the
//   list's states directly (every row selected, then each row's state toggled).
// Each round times both; which goes first alternates from round to round, and the
// medians over the rounds are compared.
#include "bench/BenchSupport.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/MainFrame.h"
#include "document/VestuDoc.h"
#include "framework/DocTemplate.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "res/resource.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

namespace {

constexpr int kDeleteCount = 5000;
constexpr int kSelectCount = 70000;
constexpr int kRounds = 5;
constexpr double kGoal = 1.2;

void Drain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The program's own window: document, frame, panes; its list is the value list.
class CWindow {
public:
    explicit CWindow(const std::wstring& start)
        : m_template(IDR_MAINFRAME, [start] { return new CVestuDoc(start.c_str()); }, NewObject<CMainFrame>,
                     NewObject<CLeftView>)
    {
        m_template.OpenDocumentFile(nullptr, FALSE, FALSE);
        Drain();
    }
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(m_template.GetFrame()); }
    CVestuView* List() const { return Frame() != nullptr ? Frame()->GetListView() : nullptr; }
    CVestuDoc* Document() const { return static_cast<CVestuDoc*>(m_template.GetDocument()); }

private:
    CSingleDocTemplate m_template;
};

std::vector<std::wstring> ValueNames(int count)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Format(L"V%05d", i));
    return names;
}

BOOL FillKey(const std::wstring& subPath, const std::vector<std::wstring>& names)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    const DWORD data = 1;
    BOOL ok = TRUE;
    for (const std::wstring& name : names)
        ok = ok && RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), 4) == 0;
    RegCloseKey(key);
    return ok;
}

DWORD ValueCount(const std::wstring& subPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return 0;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return values;
}

void Report(const wchar_t* what, std::vector<double> ours, std::vector<double> raw)
{
    const double oursMedian = Median(std::move(ours));
    const double rawMedian = Median(std::move(raw));
    const double ratio = oursMedian / rawMedian;
    Print(L"%s: value list %.3f s, raw calls %.3f s (medians), ratio %.3f (goal <= %.2f: %s)\n", what, oursMedian,
          rawMedian, ratio, kGoal, ratio <= kGoal ? L"met" : L"missed");
}

void BenchDelete(const std::wstring& subPath)
{
    const std::vector<std::wstring> names = ValueNames(kDeleteCount);
    const std::wstring path = L"CURRENT_USER\\" + subPath;
    if (!FillKey(subPath, names)) {
        Print(L"Could not write the values.\n");
        return;
    }
    // One window for the whole run: both sides delete while its change monitors watch.
    CWindow window(path);
    CVestuView* list = window.List();
    std::vector<double> ours;
    std::vector<double> raw;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 == 0;
            if (!FillKey(subPath, names)) {
                Print(L"Could not write the values.\n");
                return;
            }
            window.Document()->NavigateTo(nullptr, path.c_str(), FALSE);
            Drain();
            list->SelectAllRows();
            if (ListView_GetSelectedCount(list->GetListCtrl()) != static_cast<UINT>(kDeleteCount)) {
                Print(L"The list shows %u rows.\n", ListView_GetSelectedCount(list->GetListCtrl()));
                return;
            }
            Stopwatch watch;
            if (oursNow) {
                list->DeleteSelectedItems();
                ours.push_back(watch.Seconds());
            } else {
                HKEY key = nullptr;
                RegOpenKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key);
                for (const std::wstring& name : names)
                    RegDeleteValueW(key, name.c_str());
                RegCloseKey(key);
                raw.push_back(watch.Seconds());
            }
            if (ValueCount(subPath) != 0) {
                Print(L"Values are left after a deletion.\n");
                return;
            }
        }
    }
    Report(L"Delete 5,000 selected values", std::move(ours), std::move(raw));
}

// The raw work: every row selected (one message), then each row's selected state
// toggled, the focus taken off before and given to the first selected row after.
void SetStatesDirectly(HWND list)
{
    ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (focused >= 0)
        ListView_SetItemState(list, focused, 0, LVIS_FOCUSED);
    const int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row) {
        const UINT state = ListView_GetItemState(list, row, LVIS_SELECTED);
        ListView_SetItemState(list, row, state ^ LVIS_SELECTED, LVIS_SELECTED);
    }
    const int first = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (first >= 0)
        ListView_SetItemState(list, first, LVIS_FOCUSED, LVIS_FOCUSED);
}

void BenchSelect(const std::wstring& subPath)
{
    if (!FillKey(subPath, ValueNames(kSelectCount))) {
        Print(L"Could not write the values.\n");
        return;
    }
    const std::wstring path = L"CURRENT_USER\\" + subPath;
    CWindow window(path);
    CVestuView* view = window.List();
    window.Document()->NavigateTo(nullptr, path.c_str(), FALSE);
    Drain();
    HWND list = view->GetListCtrl();
    if (ListView_GetItemCount(list) != kSelectCount) {
        Print(L"The list shows %d rows.\n", ListView_GetItemCount(list));
        return;
    }
    std::vector<double> ours;
    std::vector<double> raw;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 == 0;
            view->SelectItem(0);
            Stopwatch watch;
            if (oursNow) {
                view->SelectAllRows();
                view->InvertSelection();
                ours.push_back(watch.Seconds());
            } else {
                SetStatesDirectly(list);
                raw.push_back(watch.Seconds());
            }
            if (ListView_GetSelectedCount(list) != 0) {
                Print(L"Rows are still selected after the inversion.\n");
                return;
            }
        }
    }
    Report(L"Select all and invert on 70,000 rows", std::move(ours), std::move(raw));
}

}  // namespace

int wmain()
{
    CBenchApp app;
    // The deletion's question is answered Yes.
    SetMessageBoxHandler([](const MessageBoxRequest&) { return IDYES; });
    BenchDelete(BenchKeyPath() + L"\\Delete");
    BenchSelect(BenchKeyPath() + L"\\Select");
    SetMessageBoxHandler(nullptr);
    return 0;
}
