// The key tree's command tests run on the real main frame (hidden) with the tree as
// the active view, keys going through the application's loop; the document starts
// at a scratch key of the test's own.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "document/VestuDoc.h"
#include "framework/PopupMenu.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tree/LeftView.h"

namespace treecommandstest {

using testsupport::DrainMessages;
using testsupport::PressKey;
using testsupport::PumpLikeLoop;

struct MenuItem {
    UINT id = 0;  // 0 for a separator
    std::wstring text;
    bool enabled = false;
};

// Keeps the context menus the program would show, with their items as the frame's
// update handlers left them, and chooses no item unless told to.
class CapturedMenus {
public:
    CapturedMenus()
        : m_previous(SetPopupMenuHandler([this](const PopupMenuRequest& request) {
              ::SendMessageW(request.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(request.menu), 0);
              std::vector<MenuItem> items;
              for (int index = 0; index < GetMenuItemCount(request.menu); ++index) {
                  wchar_t text[512] = L"";
                  MENUITEMINFOW info = {sizeof(info)};
                  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
                  info.dwTypeData = text;
                  info.cch = 512;
                  GetMenuItemInfoW(request.menu, index, TRUE, &info);
                  const bool separator = (info.fType & MFT_SEPARATOR) != 0;
                  items.push_back({separator ? 0u : info.wID, text, (info.fState & MFS_DISABLED) == 0});
              }
              m_menus.push_back(items);
              m_points.push_back(request.at);
              if (m_choice != 0)
                  ::PostMessageW(request.owner, WM_COMMAND, m_choice, 0);
              return TRUE;
          }))
    {
    }
    ~CapturedMenus() { SetPopupMenuHandler(std::move(m_previous)); }
    CapturedMenus(const CapturedMenus&) = delete;
    CapturedMenus& operator=(const CapturedMenus&) = delete;

    const std::vector<std::vector<MenuItem>>& Menus() const { return m_menus; }
    const std::vector<POINT>& Points() const { return m_points; }
    // The command the next menus choose (0: none).
    void Choose(UINT id) { m_choice = id; }

private:
    std::vector<std::vector<MenuItem>> m_menus;
    std::vector<POINT> m_points;
    UINT m_choice = 0;
    PopupMenuHandler m_previous;
};

class TreeCommandsTest : public testsupport::CMainWindowTest {
protected:
    TreeCommandsTest() : CMainWindowTest({L"MainWindow", L"RecentPath", L"RightPane", L"SearchPane"}) {}

    // The frame at the scratch key (or start) with the tree active and focused.
    CLeftView* Open(const std::wstring& start = std::wstring())
    {
        if (OpenWindow(start.empty() ? m_key.Path() : start) == nullptr)
            return nullptr;
        m_frame = m_template->Frame();
        m_tree = m_frame->GetLeftView();
        m_frame->SetActiveView(m_tree, TRUE);
        SetFocus(m_tree->m_hWnd);
        DrainMessages();
        return m_tree;
    }

    CVestuDoc* Document() const { return m_tree->GetDocument(); }
    std::wstring PathOf(const std::wstring& relative) const
    {
        return relative.empty() ? m_key.Path() : m_key.Path() + L"\\" + relative;
    }
    HTREEITEM Item(const std::wstring& relative) const { return m_tree->FindItem(PathOf(relative).c_str(), nullptr); }
    // Goes to the key as the user would by selecting it (its item is inserted when needed).
    HTREEITEM Select(const std::wstring& relative)
    {
        Document()->NavigateTo(nullptr, PathOf(relative).c_str(), TRUE);
        PumpLikeLoop();
        return m_tree->GetSelectedItem();
    }
    void Key(UINT key, unsigned modifiers = testsupport::kNoModifier) { PressKey(GetFocus(), key, modifiers); }
    HWND LabelEdit() const { return reinterpret_cast<HWND>(m_tree->SendMessage(TVM_GETEDITCONTROL)); }
    // Types the name into the open label edit and presses Enter there.
    void CommitLabel(const std::wstring& name)
    {
        HWND edit = LabelEdit();
        ASSERT_NE(nullptr, edit);
        SetWindowTextW(edit, name.c_str());
        PressKey(edit, VK_RETURN);
    }
    bool IsCut(HTREEITEM item) const { return (m_tree->GetItemState(item, TVIS_CUT) & TVIS_CUT) != 0; }
    std::vector<std::wstring> ChildTexts(HTREEITEM item) const
    {
        std::vector<std::wstring> texts;
        for (HTREEITEM child = m_tree->GetChild(item); child != nullptr; child = m_tree->GetNextSibling(child))
            texts.push_back(m_tree->GetItemText(child));
        return texts;
    }
    // The state of a main menu item, after the frame's update handlers ran.
    MenuItem MainMenuItem(UINT id) const
    {
        HMENU bar = GetMenu(*m_frame);
        for (int index = 0; index < GetMenuItemCount(bar); ++index) {
            HMENU popup = GetSubMenu(bar, index);
            if (popup == nullptr)
                continue;
            m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, FALSE));
            wchar_t text[512] = L"";
            MENUITEMINFOW info = {sizeof(info)};
            info.fMask = MIIM_STATE | MIIM_STRING;
            info.dwTypeData = text;
            info.cch = 512;
            if (GetMenuItemInfoW(popup, id, FALSE, &info))
                return {id, text, (info.fState & MFS_DISABLED) == 0};
        }
        return {};
    }

    testsupport::ScratchKey m_key{L"TreeCommands"};
    // A box that a test does not answer itself is cancelled, never left waiting.
    testsupport::CapturedBoxes m_unexpectedBoxes{IDCANCEL};
    CMainFrame* m_frame = nullptr;
    CLeftView* m_tree = nullptr;
};

}  // namespace treecommandstest
