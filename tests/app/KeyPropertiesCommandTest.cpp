// The tree's properties command opens the key properties sheet for the document's
// current key, owned by the main window.
#include "app/MainFrame.h"
#include "document/VestuDoc.h"
#include "framework/Dialog.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tree/LeftView.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class KeyPropertiesCommandTest : public testsupport::CMainWindowTest {
protected:
    KeyPropertiesCommandTest() : CMainWindowTest(testsupport::kFrameSections) {}
};

}  // namespace

TEST_F(KeyPropertiesCommandTest, TreeCommandShowsTheCurrentKeysProperties)
{
    testsupport::ScratchKey scratch(L"PropertiesCommand");
    for (const wchar_t* sub : {L"Shown\\A", L"Shown\\A\\B"})
        ASSERT_TRUE(scratch.CreateSubKey(sub));
    CMainFrame* frame = OpenWindow(scratch.Path() + L"\\Shown");
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ(scratch.Path() + L"\\Shown", std::wstring(m_template->Document()->GetPath()));

    std::wstring caption;
    std::wstring count;
    HWND owner = nullptr;
    // The handler runs while the properties command below is still being sent. It records what the
    // sheet shows and then posts Cancel, so the sheet closes and the send can return.
    DialogShownHandler previous = SetDialogShownHandler([&](CDialog& page) {
        HWND sheet = ::GetParent(page.m_hWnd);
        // The count text may be filled in after the page appears, so this waits up to ten seconds
        // for it before reading anything.
        testsupport::PumpUntil([&] { return testsupport::WindowText(page.GetDlgItem(IDC_SUBKEY_COUNT)) ==
                                            L"Subkey count: 2"; },
                               10000);
        caption = testsupport::WindowText(sheet);
        count = testsupport::WindowText(page.GetDlgItem(IDC_SUBKEY_COUNT));
        owner = ::GetWindow(sheet, GW_OWNER);
        ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    frame->GetLeftView()->SendMessage(WM_COMMAND, ID_PROPERTIES);
    // Puts back the earlier handler, because this one captures locals of this test by reference
    // and must not run for later dialogs.
    SetDialogShownHandler(std::move(previous));

    EXPECT_EQ(L"Key Properties", caption);
    EXPECT_EQ(L"Subkey count: 2", count);
    // The sheet's owner must be the main frame itself, not the tree pane that received the
    // command.
    EXPECT_EQ(frame->m_hWnd, owner);
}
