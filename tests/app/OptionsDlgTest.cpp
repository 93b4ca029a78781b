// The options dialog from the program's own resources, driven for real while a
// test frame with one hint-recording view stands in for the main window.
#include "app/OptionsDlg.h"

#include "core/Options.h"
#include "document/Hints.h"
#include "framework/App.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Store skips this value and Stored returns it for an absent entry, so it must differ from every
// value a case stores (0, 1, 5, 7).
constexpr int kMissing = 12345;    // GetProfileInt's default: the value is not stored

// Records each hint its OnUpdate receives, in order; the tests expect exactly HINT_OPTIONS_CHANGED
// after OK and an empty list after a cancel.
class CHintView : public CView {
public:
    std::vector<LPARAM> m_hints;
    void OnUpdate(CView*, LPARAM hint, void*) override { m_hints.push_back(hint); }
};


class OptionsDlgTest : public testing::Test {
protected:
    // Starts each test from a first-start store, attaches the recording view to the document and
    // makes it the frame's active view, then makes the frame the app's main window, keeping the
    // old one for TearDown.
    void SetUp() override
    {
        ClearSettings();
        ASSERT_TRUE(m_frame.CreateEx(0, CWnd::RegisterWndClass(0), L"Options test", WS_OVERLAPPEDWINDOW, 0, 0,
                                     300, 200, nullptr, nullptr));
        m_document.AddView(&m_view);
        m_frame.SetActiveView(&m_view, FALSE);
        m_previousMain = AfxGetApp()->m_pMainWnd;
        AfxGetApp()->m_pMainWnd = &m_frame;
    }

    // Undoes SetUp in reverse: the old main window comes back before the frame is destroyed, and
    // the view leaves the document before its frame goes.
    void TearDown() override
    {
        AfxGetApp()->m_pMainWnd = m_previousMain;
        m_frame.SetActiveView(nullptr, FALSE);
        m_document.RemoveView(&m_view);
        m_frame.DestroyWindow();
        ClearSettings();
    }

    // Settings as on a first start: nothing stored, the format loaded from that.
    static void ClearSettings()
    {
        // A null entry name makes WriteProfileString delete the whole section; LoadNumberFormat
        // then rereads, so g_nNumberFormat matches the emptied store.
        AfxGetApp()->WriteProfileString(L"Numbers", nullptr, nullptr);
        AfxGetApp()->WriteProfileString(L"Options", nullptr, nullptr);
        AfxGetApp()->WriteProfileString(L"MainWindow", nullptr, nullptr);
        COptions::LoadNumberFormat();
    }

    static void Store(const wchar_t* section, const wchar_t* entry, int value)
    {
        // Passing kMissing leaves the entry unwritten, so a case can stand for a first start.
        if (value != kMissing)
            AfxGetApp()->WriteProfileInt(section, entry, value);
    }

    static int Stored(const wchar_t* section, const wchar_t* entry)
    {
        // Gives kMissing when the entry is not stored, which lets the tests tell "not written"
        // from any written value.
        return static_cast<int>(AfxGetApp()->GetProfileInt(section, entry, kMissing));
    }

    class CTestFrame : public CFrameWnd {};
    CTestFrame m_frame;
    CDocument m_document;
    CHintView m_view;
    CWnd* m_previousMain = nullptr;
};

}  // namespace

TEST_F(OptionsDlgTest, ShowsItsFrenchCaptionsAndTheThreeFormatsInOrder)
{
    COptionsDlg dlg;
    std::vector<std::wstring> items;
    std::wstring caption;
    std::vector<std::wstring> labels;  // the controls without an id, in order
    std::vector<std::wstring> captions;
    SIZE client = {};
    // In dialog units; MapDialogRect converts it with the dialog's own font inside the script, so
    // the pixel client size can be compared with the template's.
    RECT expected = {0, 0, 197, 130};

    // The script ends by clicking Cancel, so the dialog's result is IDCANCEL.
    INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
        caption = WindowText(d.m_hWnd);
        for (LRESULT i = 0, n = SendToItem(d, IDC_NUMBER_FORMAT, CB_GETCOUNT); i < n; ++i) {
            wchar_t text[64] = {};
            SendToItem(d, IDC_NUMBER_FORMAT, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            // The labels share IDC_STATIC, so they are gathered by walking the children in z
            // order.
            if (::GetDlgCtrlID(child) == IDC_STATIC)
                labels.push_back(WindowText(child));
        }
        for (int id : {IDC_RESTORE_LAST_KEY, IDC_SAVE_LAYOUT, IDOK, IDCANCEL})
            captions.push_back(WindowText(d.GetDlgItem(id)));
        RECT rect;
        ::GetClientRect(d.m_hWnd, &rect);
        client = {rect.right, rect.bottom};
        ::MapDialogRect(d.m_hWnd, &expected);
        SendToItem(d, IDCANCEL, BM_CLICK);
    });

    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(L"Options", caption);
    EXPECT_EQ((std::vector<std::wstring>{L"Decimal", L"Hexadecimal (lower case)", L"Hexadecimal (upper case)"}),
              items);
    EXPECT_EQ((std::vector<std::wstring>{L"&Format des valeurs numériques", L"Au démarrage", L"En quittant"}),
              labels);
    EXPECT_EQ((std::vector<std::wstring>{L"aller à la &dernière clé sélectionnée",
                                         L"&sauvegarder la disposition de l'interface", L"OK", L"Annuler"}),
              captions);
    EXPECT_EQ(expected.right, client.cx);
    EXPECT_EQ(expected.bottom, client.cy);
}

TEST_F(OptionsDlgTest, OkStoresTheNumberFormatAndTellsTheViews)
{
    struct Case {
        const char* name;
        int stored;     // "Numbers"/"Format" before, or kMissing
        int choose;     // the item to select, or -2 to leave the selection
        int shown;      // the selection when the dialog opens
        int expected;   // "Numbers"/"Format" after OK
    };
    // With 7 stored the combo opens with no selection (-1), and OK then stores -1 and puts -1 in
    // g_nNumberFormat; with nothing changed the hint is still sent.
    const Case cases[] = {
        {"upper case chosen", kMissing, 2, 0, 2},
        {"nothing changed", 1, -2, 1, 1},
        {"stored format outside the list", 7, -2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        Store(L"Numbers", L"Format", c.stored);
        COptions::LoadNumberFormat();
        m_view.m_hints.clear();
        COptionsDlg dlg;
        LRESULT shown = -3;

        INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
            shown = SendToItem(d, IDC_NUMBER_FORMAT, CB_GETCURSEL);
            // -2 marks "leave it", since -1 is itself a valid CB_SETCURSEL argument that clears
            // the selection.
            if (c.choose != -2)
                SendToItem(d, IDC_NUMBER_FORMAT, CB_SETCURSEL, c.choose);
            SendToItem(d, IDOK, BM_CLICK);
        });

        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.expected, Stored(L"Numbers", L"Format"));
        EXPECT_EQ(c.expected, g_nNumberFormat.load());
        EXPECT_EQ(std::vector<LPARAM>{HINT_OPTIONS_CHANGED}, m_view.m_hints);
    }
}

TEST_F(OptionsDlgTest, OkStoresTheRestoreLastKeyCheckBox)
{
    struct Case {
        const char* name;
        int stored;  // "Options"/"RestoreLastKey" before, or kMissing
        bool click;
        LRESULT shown;
        int expected;
    };
    // A first start shows the box checked, so one click stores 0; a stored 5 is shown unchecked
    // and, untouched, OK stores 0.
    const Case cases[] = {
        {"first start, turned off", kMissing, true, BST_CHECKED, 0},
        {"off, turned on", 0, true, BST_UNCHECKED, 1},
        {"value outside 0..2, unchanged", 5, false, BST_UNCHECKED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        Store(L"Options", L"RestoreLastKey", c.stored);
        COptionsDlg dlg;
        LRESULT shown = -3;

        INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
            shown = SendToItem(d, IDC_RESTORE_LAST_KEY, BM_GETCHECK);
            if (c.click)
                SendToItem(d, IDC_RESTORE_LAST_KEY, BM_CLICK);
            SendToItem(d, IDOK, BM_CLICK);
        });

        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.expected, Stored(L"Options", L"RestoreLastKey"));
    }
}

TEST_F(OptionsDlgTest, TheSaveLayoutCheckBoxOnlyReachesTheCaller)
{
    COptionsDlg dlg;
    // The check box starts from m_bSaveLayout; after the click and OK the member is FALSE, while
    // nothing is written under "MainWindow".
    dlg.m_bSaveLayout = TRUE;
    LRESULT shown = -3;

    INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
        shown = SendToItem(d, IDC_SAVE_LAYOUT, BM_GETCHECK);
        SendToItem(d, IDC_SAVE_LAYOUT, BM_CLICK);
        SendToItem(d, IDOK, BM_CLICK);
    });

    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(BST_CHECKED, shown);
    EXPECT_FALSE(dlg.m_bSaveLayout);
    EXPECT_EQ(kMissing, Stored(L"MainWindow", L"SaveWindowLayoutOnExit"));
}

TEST_F(OptionsDlgTest, CancelStoresNothingAndTellsNoView)
{
    struct Case {
        const char* name;
        std::function<void(CDialog&)> cancel;
    };
    // Escape is posted to the combo box, so it reaches the dialog through the focused control's
    // key handling; the close box goes through WM_CLOSE.
    const Case cases[] = {
        {"Annuler", [](CDialog& d) { SendToItem(d, IDCANCEL, BM_CLICK); }},
        {"Escape", [](CDialog& d) { ::PostMessageW(d.GetDlgItem(IDC_NUMBER_FORMAT), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [](CDialog& d) { ::PostMessageW(d.m_hWnd, WM_CLOSE, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        Store(L"Numbers", L"Format", 1);
        COptions::LoadNumberFormat();
        m_view.m_hints.clear();
        COptionsDlg dlg;
        dlg.m_bSaveLayout = TRUE;

        // Every control is changed before cancelling, so any change that was stored or announced
        // would show in the checks below.
        INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
            SendToItem(d, IDC_NUMBER_FORMAT, CB_SETCURSEL, 2);
            SendToItem(d, IDC_RESTORE_LAST_KEY, BM_CLICK);
            SendToItem(d, IDC_SAVE_LAYOUT, BM_CLICK);
            c.cancel(d);
        });

        EXPECT_EQ(IDCANCEL, result);
        // The stored format and the loaded one both stay at 1, though 2 was selected.
        EXPECT_EQ(1, Stored(L"Numbers", L"Format"));
        EXPECT_EQ(1, g_nNumberFormat.load());
        // The RestoreLastKey entry is still absent, so the check box click was not saved.
        EXPECT_EQ(kMissing, Stored(L"Options", L"RestoreLastKey"));
        // m_bSaveLayout keeps its TRUE, so the unchecked box did not reach the caller.
        EXPECT_TRUE(dlg.m_bSaveLayout);
        EXPECT_TRUE(m_view.m_hints.empty());
    }
}
