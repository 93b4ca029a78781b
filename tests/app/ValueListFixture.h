// The value list tests run on the real main frame (hidden), whose document starts at
// a scratch key of the test's own.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "core/AppExit.h"
#include "core/Options.h"
#include "document/Hints.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/DocTemplate.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tree/LeftView.h"
#include "valuelist/ListRows.h"
#include "valuelist/VestuView.h"

namespace valuelisttest {

using testsupport::DrainMessages;

// What a row shows.
struct Row {
    std::wstring name;
    std::wstring type;
    std::wstring data;
    std::wstring info;
    int nameImage;
    int dataImage;
};

class ValueListTest : public testsupport::CMainWindowTest {
protected:
    ValueListTest() : CMainWindowTest({L"RightPane", L"SearchPane", L"MainWindow", L"RecentPath"}) {}

    void SetUp() override
    {
        CMainWindowTest::SetUp();
        COptions::LoadNumberFormat();
    }

    // Creates the document, the frame and its panes as the program does, the
    // document starting at start (the scratch key by default).
    CVestuView* Open(const std::wstring& start = std::wstring())
    {
        if (OpenWindow(start.empty() ? m_key.Path() : start) == nullptr)
            return nullptr;
        m_frame = m_template->Frame();
        m_doc = dynamic_cast<CVestuDoc*>(m_template->GetDocument());
        m_list = m_frame->GetListView();
        DrainMessages();
        return m_list;
    }

    // Closes the frame as the user does; the panes save their columns on the way.
    void Close()
    {
        CloseMainWindow(m_frame);
        m_template.reset();
        m_frame = nullptr;
        m_list = nullptr;
        m_doc = nullptr;
    }

    // Opens the window shown, with the list active and holding the focus, as after a
    // click into it.
    void OpenShown(const std::wstring& start = std::wstring())
    {
        ASSERT_NE(nullptr, Open(start));
        ShowWindow(*m_frame, SW_SHOW);
        SetForegroundWindow(*m_frame);
        m_frame->SetActiveView(m_list);
        SetFocus(List());
        testsupport::PumpLikeLoop();
    }
    // Selects the named rows alone, the last one focused.
    void Select(const std::vector<const wchar_t*>& names)
    {
        ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (const wchar_t* name : names) {
            const int row = FindRow(name);
            ASSERT_LE(0, row) << testing::PrintToString(std::wstring(name));
            ListView_SetItemState(List(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }

    // Moves the document (every pane gets hint 2).
    void Navigate(const std::wstring& path) { m_doc->NavigateTo(nullptr, path.c_str(), FALSE); }
    void Hint(LPARAM hint, void* argument = nullptr) { m_doc->UpdateAllViews(nullptr, hint, argument); }

    HWND List() const { return m_list->GetListCtrl(); }
    int Count() const { return ListView_GetItemCount(List()); }
    std::wstring Cell(int row, int column) const { return GetCellText(List(), row, column); }
    std::vector<std::wstring> Column(int column) const
    {
        std::vector<std::wstring> texts;
        for (int row = 0; row < Count(); ++row)
            texts.push_back(Cell(row, column));
        return texts;
    }
    std::vector<std::wstring> Names() const { return Column(0); }
    int Image(int row, int column) const
    {
        LVITEMW item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iSubItem = column;
        ListView_GetItem(List(), &item);
        return item.iImage;
    }
    Row RowAt(int row) const
    {
        return {Cell(row, 0), Cell(row, 1), Cell(row, 2), Cell(row, 3), Image(row, 0), Image(row, 2)};
    }
    int FindRow(const std::wstring& name) const { return m_list->FindItemByText(name.c_str(), 0); }
    int Selected() const { return ListView_GetNextItem(List(), -1, LVNI_SELECTED); }
    int SelectedCount() const { return ListView_GetSelectedCount(List()); }

    // Clicks a column's header with the mouse, as the user does.
    void ClickHeader(int column)
    {
        HWND header = ListView_GetHeader(List());
        RECT rect = {};
        Header_GetItemRect(header, column, &rect);
        const LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(header, WM_LBUTTONUP, 0, point);
        DrainMessages();
    }

    testsupport::ScratchKey m_key{L"ValueList"};
    CMainFrame* m_frame = nullptr;
    CVestuDoc* m_doc = nullptr;
    CVestuView* m_list = nullptr;
};

}  // namespace valuelisttest
