// Property sheets: a page goes through the framework's dialog dispatch (its own
// initialisation and message handling), the sheet's window through the window
// dispatch while it is shown, and DoModal tells how the sheet was closed.
#include "framework/PropertySheet.h"

#include "res/resource.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr UINT kPing = WM_APP + 7;

// A page on one of the program's page templates that notes what reached it.
class CNotingPage : public CPropertyPage {
public:
    CNotingPage() : CPropertyPage(IDD_KEY_PROPERTIES) {}
    int initialised = 0;
    int pings = 0;
    BOOL OnInitDialog() override
    {
        CPropertyPage::OnInitDialog();
        ++initialised;
        ::SetDlgItemTextW(m_hWnd, IDC_KEY_CLASS, L"set by the page");
        return TRUE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kPing) {
            ++pings;
            return 42;
        }
        return CPropertyPage::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST(PropertySheets, ShowsItsPageThroughTheDispatchAndReportsHowItWasClosed)
{
    const struct {
        int button;
        INT_PTR result;
    } cases[] = {{PSBTN_OK, IDOK}, {PSBTN_CANCEL, IDCANCEL}};
    for (const auto& c : cases) {
        CPropertySheet sheet(L"Sheet Caption");
        CNotingPage page;
        sheet.AddPage(&page);
        std::wstring caption;
        std::wstring pageText;
        LRESULT pinged = 0;
        bool sheetDispatched = false;
        DialogShownHandler previous = SetDialogShownHandler([&](CDialog& shown) {
            HWND sheetWindow = ::GetParent(shown.m_hWnd);
            caption = testsupport::WindowText(sheetWindow);
            pageText = testsupport::WindowText(shown.GetDlgItem(IDC_KEY_CLASS));
            pinged = ::SendMessageW(shown.m_hWnd, kPing, 0, 0);
            sheetDispatched = sheet.m_hWnd == sheetWindow && CWnd::FromHandlePermanent(sheetWindow) == &sheet;
            ::PostMessageW(sheetWindow, PSM_PRESSBUTTON, c.button, 0);
        });
        const INT_PTR result = sheet.DoModal();
        SetDialogShownHandler(std::move(previous));
        EXPECT_EQ(c.result, result) << c.button;
        EXPECT_EQ(L"Sheet Caption", caption);
        EXPECT_EQ(1, page.initialised);
        EXPECT_EQ(L"set by the page", pageText);
        EXPECT_EQ(42, pinged);
        EXPECT_EQ(1, page.pings);
        EXPECT_TRUE(sheetDispatched);
        // Both windows are gone and let go of.
        EXPECT_EQ(nullptr, sheet.m_hWnd);
        EXPECT_EQ(nullptr, page.m_hWnd);
    }
}

TEST(PropertySheets, ASheetWithoutPagesIsNotShown)
{
    CPropertySheet sheet(L"Empty");
    EXPECT_EQ(0, sheet.GetPageCount());
    EXPECT_EQ(-1, sheet.DoModal());
    CNotingPage page;
    EXPECT_EQ(-1, page.DoModal());  // a page alone is shown only by a sheet
}
