// The set-up the drag and drop tests of the main window share: the window on the
// screen and in front (the mouse needs it), large enough that the keys lie clear of
// the tree's scrolling borders, with the scratch key's children Src (a subkey Sub
// and a value V) and Dst (a value Own), both shown in the tree.
#pragma once

#include "tests/app/TreeCommandsFixture.h"

#include <cstring>

#include "registry/EzReg.h"
#include "tests/app/MouseDrag.h"
#include "valuelist/ListRows.h"
#include "valuelist/VestuView.h"

namespace treecommandstest {

inline bool KeyExists(const std::wstring& path)
{
    CEzReg key(path);
    return key.IsAccessible() != FALSE;
}

using testsupport::SpotWindow;

// A drag with Ctrl held copies; one without a key moves.
struct CopyOrMove {
    const wchar_t* what;
    UINT modifier;
    bool move;
};
inline constexpr CopyOrMove kCopyOrMove[] = {
    {L"Ctrl: copy", VK_CONTROL, false},
    {L"no key: move", 0, true},
};

class DragTest : public TreeCommandsTest {
protected:
    // Opens the window with Src and Dst; current (one of them) is selected last and
    // so is the current key, its values listed by the value list.
    void OpenWithSourceAndTarget(const std::wstring& current)
    {
        CEzReg(PathOf(L"Src\\Sub")).Create();
        CEzReg src(PathOf(L"Src"));
        src.SetValueFromText(L"V", L"data", REG_SZ);
        CEzReg dst(PathOf(L"Dst"));
        dst.Create();
        dst.SetValueFromText(L"Own", L"kept", REG_SZ);
        ASSERT_NE(nullptr, Open());
        // A drag resting in a scrolling border would scroll the items away under the cursor.
        SetWindowPos(*m_frame, nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
        ShowWindow(*m_frame, SW_SHOW);
        SetForegroundWindow(*m_frame);
        ASSERT_NE(nullptr, Select(current == L"Src" ? L"Dst" : L"Src"));
        ASSERT_NE(nullptr, Select(current));
        m_list = m_frame->GetListView();
        ASSERT_NE(nullptr, m_list);
        // The rows come from a worker: the list is settled once the key's value shows.
        const wchar_t* value = current == L"Src" ? L"V" : L"Own";
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_list->FindItemByText(value, 0) >= 0; }, 5000));
        UpdateWindow(*m_frame);
        DrainMessages();
        for (const wchar_t* key : {L"Src", L"Dst"}) {
            POINT at = ScreenPointOf(Item(key));
            ScreenToClient(m_tree->m_hWnd, &at);
            ASSERT_EQ(0xFFFF, m_tree->m_dropTarget.GetScrollCode(at)) << "in a scrolling border";
        }
    }
    // The middle of the item's text in the tree, in screen coordinates.
    POINT ScreenPointOf(HTREEITEM item) const
    {
        RECT rect = {};
        std::memcpy(&rect, &item, sizeof(item));
        m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
        POINT at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(m_tree->m_hWnd, &at);
        return at;
    }
    // The middle of a row's name in a list, or for -1 a place below the list's rows;
    // in screen coordinates, clear of the list's scrolling borders.
    POINT ScreenPointOfRow(CVestuView* list, int row) const
    {
        RECT rect = {};
        POINT at = {};
        if (row >= 0) {
            ListView_GetItemRect(list->m_hWnd, row, &rect, LVIR_LABEL);
            at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        } else {
            ListView_GetItemRect(list->m_hWnd, ListView_GetItemCount(list->m_hWnd) - 1, &rect, LVIR_BOUNDS);
            at = {rect.left + 40, rect.bottom + 20};
        }
        EXPECT_EQ(0xFFFF, list->m_dropTarget.GetScrollCode(at)) << "in a scrolling border";
        ClientToScreen(list->m_hWnd, &at);
        return at;
    }
    // The number of values of a key below the scratch key, -1 when it cannot be opened.
    int ValueCount(const std::wstring& relative) const
    {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, (m_key.SubPath() + L"\\" + relative).c_str(), 0, KEY_QUERY_VALUE,
                          &handle) != ERROR_SUCCESS)
            return -1;
        DWORD values = 0;
        RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(handle);
        return static_cast<int>(values);
    }
    // A point right of the main window on the screen (else over its left part, where
    // a topmost window put there hides it).
    POINT BesideTheWindow() const
    {
        RECT frame;
        GetWindowRect(*m_frame, &frame);
        const int x = frame.right + 60 < GetSystemMetrics(SM_CXSCREEN) ? frame.right + 40 : frame.left + 40;
        return POINT{x, frame.top + 200};
    }

    CVestuView* m_list = nullptr;
};

}  // namespace treecommandstest
