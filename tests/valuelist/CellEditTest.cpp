// The in-place cell editor on a window of its own: how each ending commits or not,
// and what the parent is told.
#include "valuelist/CellEdit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Messages.h"
#include "framework/Wnd.h"
#include "tests/TestSupport.h"

namespace {

using testsupport::PressKey;
using testsupport::TypeText;

// A top-level window that plays the owner: it counts "EndCellEditMsg" and notes
// what the editor reported at that moment.
class CEditOwner : public CWnd {
public:
    BOOL Create()
    {
        const wchar_t* cls = RegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        if (!CreateEx(0, cls, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr))
            return FALSE;
        // WindowProc answers WM_GETFONT with this handle, so the first test can compare the
        // editor's font against the parent's.
        m_font = ::CreateFontW(-17, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
        // A second focusable child: moving focus here ends an open editor, and the loops use it
        // again after each ending.
        m_other = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 100, 100, 20, m_hWnd, nullptr,
                                    nullptr, nullptr);
        ::SetForegroundWindow(m_hWnd);
        return TRUE;
    }
    ~CEditOwner() override
    {
        DestroyWindow();
        if (m_font)
            ::DeleteObject(m_font);
    }

    // Set by the fixture's Open and cleared before an editor is deleted, so WindowProc never reads
    // an editor that is gone.
    CCellEdit* m_pEdit = nullptr;
    int m_nEnds = 0;
    BOOL m_bModifiedAtEnd = FALSE;
    std::wstring m_strTextAtEnd;
    HFONT m_font = nullptr;
    HWND m_other = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Saves what the editor holds at the moment the owner is told, kept apart from what it
        // holds after ending.
        if (message == g_uEndCellEditMsg) {
            ++m_nEnds;
            m_bModifiedAtEnd = m_pEdit != nullptr && m_pEdit->IsModified();
            m_strTextAtEnd = m_pEdit != nullptr ? m_pEdit->GetText() : L"";
            return 0;
        }
        if (message == WM_GETFONT)
            return reinterpret_cast<LRESULT>(m_font);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CellEditTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_owner.Create()); }

    // make_unique replaces any earlier editor, and the unique_ptr deletes it. EXPECT is used
    // rather than ASSERT because gtest's ASSERT only works in functions that return void.
    CCellEdit& Open(const std::wstring& text)
    {
        m_edit = std::make_unique<CCellEdit>(3, 2, text);
        m_owner.m_pEdit = m_edit.get();
        const RECT rect = {10, 10, 200, 30};
        EXPECT_TRUE(m_edit->Create(m_owner.m_hWnd, rect));
        return *m_edit;
    }

    // Declared before m_edit, so the editor is destroyed before its parent window.
    CEditOwner m_owner;
    std::unique_ptr<CCellEdit> m_edit;
};

TEST_F(CellEditTest, StartsWithTheParentsFontTheFocusAndTheWholeTextSelected)
{
    CCellEdit& edit = Open(L"some text");
    EXPECT_EQ(3, edit.GetItem());
    EXPECT_EQ(2, edit.GetSubItem());
    EXPECT_EQ(L"some text", testsupport::WindowText(edit.m_hWnd));
    EXPECT_EQ(edit.m_hWnd, ::GetFocus());
    EXPECT_EQ(reinterpret_cast<LRESULT>(m_owner.m_font), edit.SendMessage(WM_GETFONT));
    // Both start out different from the expected 0 and 9, so the checks show that EM_GETSEL wrote
    // each one.
    DWORD start = 1;
    DWORD end = 0;
    edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    // 9 is the length of "some text", so the whole text is selected.
    EXPECT_EQ(9u, end);
    // The edit control takes WS_BORDER over and draws the border itself.
    const DWORD kept = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    // Only the bits in kept are compared, because the control may change others.
    EXPECT_EQ(kept, static_cast<DWORD>(::GetWindowLongW(edit.m_hWnd, GWL_STYLE)) & kept);
    EXPECT_EQ(0x50800080u, CCellEdit::kStyle);
    EXPECT_TRUE(edit.IsOpen());
}

TEST_F(CellEditTest, EachEndingCommitsOnceOrNotAtAll)
{
    enum class End { Enter, Escape, FocusElsewhere, OwnerCloses };
    struct Case {
        const char* name;
        const wchar_t* typed;  // replaces the selected text; null types nothing
        End end;
        int ends;
        BOOL modified;
        const wchar_t* text;
    };
    // A change in letter case alone counts as modified. Escape sends no message and leaves the
    // editor unmodified even after typing.
    const Case cases[] = {
        {"enter after typing", L"new", End::Enter, 1, TRUE, L"new"},
        {"enter unchanged", nullptr, End::Enter, 1, FALSE, L"Start"},
        {"letter case only", L"START", End::Enter, 1, TRUE, L"START"},
        {"escape after typing", L"new", End::Escape, 0, FALSE, L""},
        {"focus moves elsewhere", L"other", End::FocusElsewhere, 1, TRUE, L"other"},
        {"the owner closes it", L"closed", End::OwnerCloses, 1, TRUE, L"closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // m_owner is shared by every case, so its count must start again each time.
        m_owner.m_nEnds = 0;
        CCellEdit& edit = Open(L"Start");
        if (c.typed != nullptr)
            TypeText(edit.m_hWnd, c.typed);
        switch (c.end) {
        case End::Enter:
            PressKey(edit.m_hWnd, VK_RETURN);
            break;
        case End::Escape:
            PressKey(edit.m_hWnd, VK_ESCAPE);
            break;
        case End::FocusElsewhere:
            ::SetFocus(m_owner.m_other);
            break;
        case End::OwnerCloses:
            edit.Close();
            break;
        }
        EXPECT_FALSE(edit.IsOpen());
        EXPECT_EQ(c.ends, m_owner.m_nEnds);
        // With no message, the saved fields still hold the previous case's values, so they are
        // compared only when a message came.
        if (c.ends > 0) {
            EXPECT_EQ(c.modified, m_owner.m_bModifiedAtEnd);
            EXPECT_EQ(c.text, m_owner.m_strTextAtEnd);
        }
        // Checked after the end, so after Escape the typed text no longer counts as a change.
        EXPECT_EQ(c.modified, edit.IsModified());
        EXPECT_EQ(L"Start", edit.GetInitText());
        // Nothing after the end sends a second message.
        ::SetFocus(m_owner.m_other);
        edit.Close();
        // Handles any posted message first, so a late second notice would show in the count.
        testsupport::DrainMessages();
        EXPECT_EQ(c.ends, m_owner.m_nEnds);
    }
}

TEST_F(CellEditTest, DeletingAnOpenEditorDiscardsItWithoutAMessage)
{
    Open(L"Start");
    TypeText(m_edit->m_hWnd, L"typed");
    const HWND window = m_edit->m_hWnd;
    // Cleared first so that nothing the owner handles during destruction can reach the editor
    // being freed.
    m_owner.m_pEdit = nullptr;
    m_edit.reset();
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(0, m_owner.m_nEnds);
}

}  // namespace
