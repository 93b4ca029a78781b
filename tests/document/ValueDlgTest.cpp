// The value editor from the program's own resources, driven with messages: its
// layout, the number base and the spin, the previews and "always use this format".
// The conversions between types and what they store are tested through the
// document (VestuDocEditTest.cpp).
#include "document/ValueDlg.h"

#include "core/Options.h"
#include "framework/App.h"
#include "res/resource.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

class ValueDlgTest : public testing::Test {
protected:
    // Each test starts and ends with no "Numbers" settings, so a base stored by one test never
    // reaches another.
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }

    static void ClearSettings()
    {
        AfxGetApp()->WriteProfileString(L"Numbers", nullptr, nullptr);
        // In these tests every write to the profile is followed by this call, so the loaded number
        // format matches what was written.
        COptions::LoadNumberFormat();
    }
};

bool IsShown(CDialog& d, int id)
{
    // IsWindowVisible is true only when the control and all its parents are visible, so this is
    // meaningful only while the dialog is shown.
    return ::IsWindowVisible(d.GetDlgItem(id)) != FALSE;
}

void SetText(CDialog& d, int id, const std::wstring& text)
{
    // An edit control notifies its parent of a WM_SETTEXT change as it does for typing, so
    // previews read right after this reflect the new text.
    SendToItem(d, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The local year of a UTC date, as the platform converts it.
int LocalYear(WORD year, WORD month, WORD day)
{
    // SYSTEMTIME holds year, month, day of week, day and then the time; the day of week is left at
    // 0 and the time is midnight UTC.
    SYSTEMTIME utc = {year, month, 0, day, 0, 0, 0, 0};
    SYSTEMTIME local = {};
    ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    // A null time zone means the current one, so the year can differ from the UTC one: 1 January
    // 2000 00:00 UTC is still 1999 in any zone west of UTC.
    return local.wYear;
}

}  // namespace

TEST_F(ValueDlgTest, ShowsItsFrenchCaptionsAndLaysItselfOutForTheType)
{
    struct Case {
        DWORD type;
        std::vector<int> shown;
        std::vector<int> hidden;
    };
    // Only the controls named in each list are checked; a control in neither list may be in any
    // state for that type.
    const Case cases[] = {
        {REG_SZ, {IDC_VALUE_TEXT}, {IDC_VALUE_MULTI_TEXT, IDC_VALUE_SPIN, IDC_FORMAT_HEX, IDC_VALUE_PREVIEW}},
        {REG_DWORD,
         {IDC_VALUE_TEXT, IDC_VALUE_SPIN, IDC_FORMAT_DECIMAL, IDC_FORMAT_HEX, IDC_ALWAYS_USE_FORMAT},
         {IDC_VALUE_MULTI_TEXT, IDC_VALUE_PREVIEW}},
        {REG_QWORD, {IDC_VALUE_TEXT}, {IDC_VALUE_SPIN, IDC_FORMAT_DECIMAL, IDC_ALWAYS_USE_FORMAT}},
        {REG_MULTI_SZ, {IDC_VALUE_MULTI_TEXT}, {IDC_VALUE_TEXT, IDC_VALUE_SPIN, IDC_VALUE_PREVIEW}},
        {REG_EXPAND_SZ, {IDC_VALUE_TEXT, IDC_VALUE_PREVIEW}, {IDC_VALUE_MULTI_TEXT, IDC_VALUE_SPIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CValueDlg dlg;
        dlg.m_strKey = L"CURRENT_USER\\Software";
        dlg.SetType(c.type);
        std::wstring caption;
        std::vector<std::wstring> radios;
        std::vector<int> shown;
        std::vector<int> hidden;
        LRESULT checked = 0;
        SIZE client = {};
        // The client area is expected to be 375 by 214 dialog units, which MapDialogRect converts
        // to pixels for this dialog's font inside the script.
        RECT expected = {0, 0, 375, 214};

        // The script runs while the dialog is up, records everything into locals and ends the
        // dialog with a Cancel click; the checks run after it returns.
        INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
            caption = WindowText(d.m_hWnd);
            for (int id : g_typeRadioIds)
                radios.push_back(WindowText(d.GetDlgItem(id)));
            for (int id : c.shown)
                shown.push_back(IsShown(d, id));
            for (int id : c.hidden)
                hidden.push_back(IsShown(d, id));
            // The radio for the dialog's type, found through TypeToIndex, must be the checked one.
            checked = SendToItem(d, g_typeRadioIds[CValueDlg::TypeToIndex(c.type)], BM_GETCHECK);
            RECT rect;
            ::GetClientRect(d.m_hWnd, &rect);
            client = {rect.right, rect.bottom};
            ::MapDialogRect(d.m_hWnd, &expected);
            SendToItem(d, IDCANCEL, BM_CLICK);
        });

        EXPECT_EQ(IDCANCEL, result);
        EXPECT_EQ(L"Edition de la valeur", caption);
        EXPECT_EQ((std::vector<std::wstring>{L"&Chaine", L"D&WORD", L"&QWORD", L"&Binaire", L"&Chaine multiple",
                                             L"&Chaine étendue", L"&REG_NONE"}),
                  radios);
        // Visibility is recorded as 1 or 0 per control, so a failure shows which position in the
        // list differs.
        EXPECT_EQ(std::vector<int>(c.shown.size(), 1), shown);
        EXPECT_EQ(std::vector<int>(c.hidden.size(), 0), hidden);
        EXPECT_EQ(BST_CHECKED, checked);
        EXPECT_EQ(expected.right, client.cx);
        EXPECT_EQ(expected.bottom, client.cy);
    }
}

// The spin steps the number in the current base and wraps at both ends; the base
// radios rewrite the number. The control's own position never reaches the text.
TEST_F(ValueDlgTest, TheSpinAndTheBaseRadiosRewriteTheNumberText)
{
    enum Step { kUp, kDown, kHex, kDecimal };
    struct Case {
        const char* name;
        int format;
        const wchar_t* start;
        std::vector<Step> steps;
        std::vector<std::wstring> texts;  // the text after each step
    };
    // Format 1 writes "0x" and eight lower-case digits, and format 0 writes plain decimal. From 0,
    // one step down gives 0xffffffff or 4294967295, the largest 32-bit value. "ff" read as
    // hexadecimal is 255, so one step up gives 0x00000100, which is 256 in decimal.
    const Case cases[] = {
        {"hexadecimal wraps down and up", 1, L"0x00000000", {kDown, kUp}, {L"0xffffffff", L"0x00000000"}},
        {"decimal wraps down", 0, L"0", {kDown, kDown}, {L"4294967295", L"4294967294"}},
        {"decimal steps up past the spin's range", 0, L"41", {kUp, kUp}, {L"42", L"43"}},
        {"base switch and back", 0, L"255", {kHex, kDecimal}, {L"0x000000ff", L"255"}},
        {"hexadecimal text without prefix", 1, L"ff", {kUp, kDecimal}, {L"0x00000100", L"256"}},
        {"text that is no number counts as 0", 0, L"abc", {kUp}, {L"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfxGetApp()->WriteProfileInt(L"Numbers", L"Format", c.format);
        COptions::LoadNumberFormat();
        CValueDlg dlg;
        dlg.m_strValue = c.start;
        dlg.SetType(REG_DWORD);
        std::vector<std::wstring> texts;

        RunScripted(dlg, [&](CDialog& d) {
            HWND edit = d.GetDlgItem(IDC_VALUE_TEXT);
            for (Step step : c.steps) {
                // The arrow keys are pressed in the edit itself, the way a user steps the number
                // without touching the spin.
                if (step == kUp || step == kDown)
                    PressKey(edit, step == kUp ? VK_UP : VK_DOWN);
                else
                    SendToItem(d, step == kHex ? IDC_FORMAT_HEX : IDC_FORMAT_DECIMAL, BM_CLICK);
                // The text is read after every step, so the list records each intermediate value.
                texts.push_back(WindowText(edit));
            }
            SendToItem(d, IDCANCEL, BM_CLICK);
        });

        EXPECT_EQ(c.texts, texts);
    }
}

TEST_F(ValueDlgTest, AnEightByteBinaryPreviewsItsLocalDateBetween1970And3000)
{
    // The expected year comes from the platform's own conversion, so the first case passes in any
    // time zone.
    const std::wstring year2000 = std::to_wstring(LocalYear(2000, 1, 1));
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* year;  // in the preview; null: no preview
    };
    // The eight bytes form a date: all zeros lies in 1601, before the range, and the largest value
    // lies past 3000; seven or nine bytes are never a date, so the preview is hidden for them.
    const Case cases[] = {
        {"1 January 2000 UTC", L"00 40 6d 25 eb 53 bf 01", year2000.c_str()},
        {"June 1980", L"00 e0 9c f7 75 6a a9 01", L"1980"},
        {"the year 1601", L"00 00 00 00 00 00 00 00", nullptr},
        {"after 3000", L"ff ff ff ff ff ff ff 7f", nullptr},
        {"seven bytes", L"00 40 6d 25 eb 53 bf", nullptr},
        {"nine bytes", L"00 40 6d 25 eb 53 bf 01 00", nullptr},
    };
    CValueDlg dlg;
    // The starting value is the June 1980 date, so the preview must already be visible and show
    // 1980 when the dialog opens.
    dlg.m_strValue = L"00 e0 9c f7 75 6a a9 01";
    dlg.SetType(REG_BINARY);
    bool shownAtStart = false;
    std::wstring startPreview;
    std::vector<bool> shown;
    std::vector<std::wstring> previews;

    RunScripted(dlg, [&](CDialog& d) {
        shownAtStart = IsShown(d, IDC_VALUE_PREVIEW);
        startPreview = WindowText(d.GetDlgItem(IDC_VALUE_PREVIEW));
        for (const Case& c : cases) {
            // Every case is typed into the same open dialog, so the preview must also hide again
            // after an earlier case showed it.
            SetText(d, IDC_VALUE_TEXT, c.text);
            shown.push_back(IsShown(d, IDC_VALUE_PREVIEW));
            previews.push_back(WindowText(d.GetDlgItem(IDC_VALUE_PREVIEW)));
        }
        SendToItem(d, IDCANCEL, BM_CLICK);
    });

    EXPECT_TRUE(shownAtStart);
    EXPECT_NE(std::wstring::npos, startPreview.find(L"1980")) << startPreview;
    ASSERT_EQ(std::size(cases), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // A null year means the preview must be hidden; otherwise it must be visible and contain
        // that year.
        EXPECT_EQ(cases[i].year != nullptr, shown[i]);
        if (cases[i].year != nullptr) {
            EXPECT_NE(std::wstring::npos, previews[i].find(cases[i].year)) << previews[i];
        }
    }
}

TEST_F(ValueDlgTest, AnExpandableStringPreviewsItsWholeExpansionAsItIsTyped)
{
    wchar_t root[MAX_PATH] = {};
    // The expected expansions are built from this process's own SystemRoot value.
    ASSERT_NE(0u, ::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH));
    const std::wstring longTail(700, L'a');  // past the first buffer's 512 characters
    // The 700-character tail makes the expansion longer than 512 characters, so the preview is
    // right only if the whole result is kept; empty text previews just the prefix.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"%SystemRoot%\\x", std::wstring(root) + L"\\x"},
        {L"%SystemRoot%\\" + longTail, std::wstring(root) + L"\\" + longTail},
        {L"", L""},
    };
    CValueDlg dlg;
    dlg.m_strValue = L"plain";
    dlg.SetType(REG_EXPAND_SZ);
    std::wstring start;
    std::vector<std::wstring> previews;

    RunScripted(dlg, [&](CDialog& d) {
        start = WindowText(d.GetDlgItem(IDC_VALUE_PREVIEW));
        for (const auto& c : cases) {
            SetText(d, IDC_VALUE_TEXT, c.first);
            previews.push_back(WindowText(d.GetDlgItem(IDC_VALUE_PREVIEW)));
        }
        SendToItem(d, IDCANCEL, BM_CLICK);
    });

    // The prefix appears for text without variables too, and "plain" is previewed unchanged.
    EXPECT_EQ(L"Expands to: plain", start);
    ASSERT_EQ(cases.size(), previews.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(L"Expands to: " + cases[i].second, previews[i]);
}

TEST_F(ValueDlgTest, AlwaysUseThisFormatStoresTheDialogsBaseOnOk)
{
    struct Case {
        const char* name;
        int format;      // the program's format before
        int click;       // a base radio to click, or 0
        bool check;
        int button;
        int stored;      // "Numbers"/"Format" after; -1: not stored
    };
    // Format 2, which the case names call upper case, is replaced only when the box is checked and
    // OK is pressed; unchecked, the earlier 2 stays, and Cancel stores nothing.
    const Case cases[] = {
        {"hexadecimal chosen", 0, IDC_FORMAT_HEX, true, IDOK, 1},
        {"decimal chosen over upper case", 2, IDC_FORMAT_DECIMAL, true, IDOK, 0},
        {"upper case stays without the check box", 2, IDC_FORMAT_HEX, false, IDOK, 2},
        {"cancelled", 0, IDC_FORMAT_HEX, true, IDCANCEL, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are cleared for each case, since an OK in one case stores a format that the
        // next case would otherwise start with.
        ClearSettings();
        // Format 0 is left unwritten rather than stored, so the cancelled case can expect the
        // entry to be absent.
        if (c.format != 0)
            AfxGetApp()->WriteProfileInt(L"Numbers", L"Format", c.format);
        COptions::LoadNumberFormat();
        CValueDlg dlg;
        dlg.m_strValue = L"10";
        dlg.SetType(REG_DWORD);

        INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
            if (c.click != 0)
                SendToItem(d, c.click, BM_CLICK);
            if (c.check)
                SendToItem(d, IDC_ALWAYS_USE_FORMAT, BM_CLICK);
            SendToItem(d, c.button, BM_CLICK);
        });

        // The dialog's result must be the button that was clicked.
        EXPECT_EQ(c.button, result);
        // The default of -1 tells a missing entry apart from any stored format.
        EXPECT_EQ(c.stored, static_cast<int>(AfxGetApp()->GetProfileInt(L"Numbers", L"Format", -1)));
    }
}

// Arbitrary texts through random type switches: every conversion leaves a text of
// the form its new type reads (byte text of the right length, a number in the
// dialog's base), and byte text that went to a string comes back as the same bytes.
TEST_F(ValueDlgTest, ArbitraryTextsConvertToTheFormOfTheNewType)
{
    const std::wstring alphabet = L"0123456789abcdefABCDEFxX \\t\t%-\u00e9\u4e2d\u0000";
    // Byte text is lower-case pairs of hex digits separated by single spaces, or nothing at all;
    // the two number patterns match the decimal and hexadecimal forms of the dialog's base.
    const std::wregex byteText(L"([0-9a-f]{2}( [0-9a-f]{2})*)?");
    const std::wregex decimal(L"[0-9]+");
    const std::wregex hexadecimal(L"0x[0-9a-f]{8}");
    // A fixed seed makes every run draw the same texts and type switches, so a failure can be
    // reproduced.
    std::mt19937 random(1302);
    std::vector<std::wstring> problems;
    for (int format : {0, 1}) {
        AfxGetApp()->WriteProfileInt(L"Numbers", L"Format", format);
        COptions::LoadNumberFormat();
        CValueDlg dlg;
        RunScripted(dlg, [&](CDialog& d) {
            HWND edit = d.GetDlgItem(IDC_VALUE_TEXT);
            // There are 150 rounds in each of the two bases, all in one open dialog, so each round
            // starts from whatever state the previous round left.
            for (int round = 0; round < 150; ++round) {
                std::wstring text;
                for (size_t n = random() % 30; n > 0; --n) {
                    const wchar_t c = alphabet[random() % (alphabet.size() - 1)];  // no NUL in a window text
                    text += c;
                }
                // The seven types are indexed the same way in g_editableTypes and g_typeRadioIds;
                // from and to may be equal.
                const int from = static_cast<int>(random() % 7);
                const int to = static_cast<int>(random() % 7);
                const DWORD fromType = g_editableTypes[from];
                const DWORD toType = g_editableTypes[to];
                // Clicking the from radio puts the dialog in that type, the text goes into that
                // type's field, and clicking the to radio then converts it.
                SendToItem(d, g_typeRadioIds[from], BM_CLICK);
                SetText(d, fromType == REG_MULTI_SZ ? IDC_VALUE_MULTI_TEXT : IDC_VALUE_TEXT, text);
                SendToItem(d, g_typeRadioIds[to], BM_CLICK);
                const std::wstring after = WindowText(edit);
                const bool fromBytes = fromType == REG_BINARY || fromType == REG_NONE;
                const bool toBytes = toType == REG_BINARY || toType == REG_NONE;
                bool ok = true;
                if (toBytes && !fromBytes) {
                    ok = std::regex_match(after, byteText);
                    // A DWORD gives four bytes and a QWORD eight, so the byte text is 4*2+3 = 11
                    // or 8*2+7 = 23 characters.
                    if (fromType == REG_DWORD || fromType == REG_QWORD)
                        ok = ok && after.size() == (fromType == REG_DWORD ? 11u : 23u);
                } else if (fromBytes && toType == REG_DWORD) {
                    // Bytes turned into a DWORD may give an empty text or a number in the dialog's
                    // base.
                    ok = after.empty() || std::regex_match(after, format == 1 ? hexadecimal : decimal);
                } else if (fromBytes && (toType == REG_SZ || toType == REG_EXPAND_SZ)) {
                    // Back to bytes: the same bytes the text held (when it held any).
                    SendToItem(d, g_typeRadioIds[from], BM_CLICK);
                    // The expected bytes are the text's hex digits in lower case; every other
                    // character is skipped.
                    std::wstring digits;
                    for (wchar_t c : text)
                        if (iswxdigit(c))
                            digits += static_cast<wchar_t>(towlower(c));
                    // An odd digit count gets a 0 before its last digit, e.g. "abc" becomes
                    // "ab0c", the bytes ab and 0c.
                    if (digits.size() % 2 == 1)
                        digits.insert(digits.size() - 1, 1, L'0');
                    std::wstring again;
                    // Spaces are removed from the byte text read back, so it compares with the
                    // bare digits.
                    for (wchar_t c : WindowText(edit))
                        if (c != L' ')
                            again += c;
                    // When the digit count is not a multiple of four (an odd number of bytes), one
                    // extra zero byte is expected at the end, e.g. "0a" comes back as "0a00"; text
                    // with no hex digits is not checked.
                    ok = digits.empty() || (digits.size() % 4 == 0 ? again == digits : again == digits + L"00");
                }
                // Failures are collected with their types and texts instead of being asserted at
                // once, so one run reports every failing round.
                if (!ok)
                    problems.push_back(std::to_wstring(fromType) + L">" + std::to_wstring(toType) + L" [" + text +
                                       L"] -> [" + after + L"]");
            }
            SendToItem(d, IDCANCEL, BM_CLICK);
        });
    }
    EXPECT_EQ(std::vector<std::wstring>{}, problems);
}
