// Modal dialogs driven for real: a dialog built in memory with one control per
// kind of data exchange, scripted once it is up by the dialog-shown handler.
#include "framework/Dialog.h"
#include "framework/FileDialog.h"
#include "framework/MsgBox.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

enum : int {
    IDC_NAME = 100,  // edit, text
    IDC_COUNT,       // edit, number
    IDC_FLAG,        // check box
    IDC_A1,          // radio group A: three buttons
    IDC_A2,
    IDC_A3,
    IDC_B1,  // radio group B: two buttons
    IDC_B2,
    IDC_PICK_INDEX = 110,  // drop-down list, by index
    IDC_PICK_EDIT,         // drop-down combo with an edit field, by text
    IDC_PICK_LIST,         // drop-down list, by text
};

// DoModal's result when the script left the dialog open.

// A dialog template in memory (the classic layout, with the dialog font).
class DialogTemplate {
public:
    DialogTemplate(const wchar_t* caption, short cx, short cy)
    {
        Dword(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        Dword(0);
        // Remembers where the item count sits, right after the two style DWORDs, so that each Add
        // can raise it in place.
        m_countAt = m_words.size();
        // The five WORDs are the item count, x, y, cx and cy; the count starts at zero.
        for (short v : {short(0), short(0), short(0), cx, cy})
            m_words.push_back(static_cast<WORD>(v));
        m_words.push_back(0);  // no menu
        m_words.push_back(0);  // the standard dialog class
        String(caption);
        // The point size, which DS_SETFONT requires before the typeface name.
        m_words.push_back(8);
        String(L"MS Shell Dlg");
    }

    // atom: 0x80 button, 0x81 edit, 0x85 combo box.
    DialogTemplate& Add(WORD atom, const wchar_t* text, int id, DWORD style, short x, short y, short cx,
                        short cy)
    {
        // The vector holds WORDs, so an odd size means the next item would start two bytes past a
        // DWORD boundary.
        if (m_words.size() % 2 != 0)
            m_words.push_back(0);  // items start on a DWORD boundary
        Dword(WS_CHILD | WS_VISIBLE | style);
        Dword(0);
        for (short v : {x, y, cx, cy})
            m_words.push_back(static_cast<WORD>(v));
        m_words.push_back(static_cast<WORD>(id));
        m_words.push_back(0xFFFF);
        m_words.push_back(atom);
        String(text);
        m_words.push_back(0);  // no creation data
        // Raises the count in the header, so the template always declares exactly as many items as
        // were added.
        ++m_words[m_countAt];
        return *this;
    }

    // The pointer is valid only while this object lives and no further Add reallocates the vector.
    // ExchangeTemplate keeps its instance static, so its pointer stays valid for the whole run.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    // Stores a DWORD as two WORDs, low word first, which is how the template lays it out.
    void Dword(DWORD v)
    {
        m_words.push_back(LOWORD(v));
        m_words.push_back(HIWORD(v));
    }
    // Copies the text up to its terminator and then adds the terminating zero WORD, so an empty
    // string takes one WORD.
    void String(const wchar_t* s)
    {
        for (; *s != L'\0'; ++s)
            m_words.push_back(*s);
        m_words.push_back(0);
    }

    std::vector<WORD> m_words;
    size_t m_countAt = 0;
};

// Builds the template once, on the first call; later calls return the same object. Radio groups
// and the first combo box start with WS_GROUP, so group A ends before B1 and group B ends before
// the first combo box.
const DialogTemplate& ExchangeTemplate()
{
    static const DialogTemplate t = [] {
        DialogTemplate d(L"Exchange", 200, 200);
        const DWORD tab = WS_TABSTOP;
        d.Add(0x81, L"", IDC_NAME, WS_BORDER | ES_AUTOHSCROLL | tab, 5, 5, 100, 12)
            .Add(0x81, L"", IDC_COUNT, WS_BORDER | ES_AUTOHSCROLL | tab, 5, 20, 100, 12)
            .Add(0x80, L"Flag", IDC_FLAG, BS_AUTOCHECKBOX | tab, 5, 35, 100, 10)
            .Add(0x80, L"A1", IDC_A1, BS_AUTORADIOBUTTON | WS_GROUP | tab, 5, 50, 30, 10)
            .Add(0x80, L"A2", IDC_A2, BS_AUTORADIOBUTTON, 40, 50, 30, 10)
            .Add(0x80, L"A3", IDC_A3, BS_AUTORADIOBUTTON, 75, 50, 30, 10)
            .Add(0x80, L"B1", IDC_B1, BS_AUTORADIOBUTTON | WS_GROUP | tab, 5, 65, 30, 10)
            .Add(0x80, L"B2", IDC_B2, BS_AUTORADIOBUTTON, 40, 65, 30, 10)
            .Add(0x85, L"", IDC_PICK_INDEX, CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | tab, 5, 80, 100, 60)
            .Add(0x85, L"", IDC_PICK_EDIT, CBS_DROPDOWN | WS_VSCROLL | tab, 5, 100, 100, 60)
            .Add(0x85, L"", IDC_PICK_LIST, CBS_DROPDOWNLIST | WS_VSCROLL | tab, 5, 120, 100, 60)
            .Add(0x80, L"OK", IDOK, BS_DEFPUSHBUTTON | tab, 90, 180, 50, 14)
            .Add(0x80, L"Cancel", IDCANCEL, BS_PUSHBUTTON | tab, 145, 180, 50, 14);
        return d;
    }();
    return t;
}

// Appends one initialisation entry: WORD id, WORD code, DWORD length, then the text with its
// terminator. For "Alpha" the length is 6, so the entry takes 2 + 2 + 4 + 6 = 14 bytes.
void AppendInitEntry(std::vector<BYTE>& data, WORD id, WORD code, const char* text)
{
    auto append = [&data](const void* p, size_t n) {
        data.insert(data.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
    };
    DWORD length = static_cast<DWORD>(strlen(text) + 1);
    append(&id, sizeof(id));
    append(&code, sizeof(code));
    append(&length, sizeof(length));
    append(text, length);
}

// Alpha, Beta, Gamma in each combo box; an entry of an unknown kind in between.
const std::vector<BYTE>& ExchangeInitData()
{
    // Built once and kept static, because the dialog reads this buffer each time it is shown.
    static const std::vector<BYTE> data = [] {
        std::vector<BYTE> d;
        for (WORD id : {IDC_PICK_INDEX, IDC_PICK_EDIT, IDC_PICK_LIST}) {
            AppendInitEntry(d, id, kDlgInitAddComboString, "Alpha");
            // This code is not kDlgInitAddComboString, so the test expecting only Alpha, Beta and
            // Gamma shows that such an entry is passed over.
            AppendInitEntry(d, id, 0x0401, "Skipped");
            AppendInitEntry(d, id, kDlgInitAddComboString, "Beta");
            AppendInitEntry(d, id, kDlgInitAddComboString, "Gamma");
        }
        // A zero WORD after the last entry, where the next id would start.
        d.push_back(0);
        d.push_back(0);
        return d;
    }();
    return data;
}

class CExchangeDlg : public CDialog {
public:
    // Both the template and the initialisation data are static, so the dialog can be shown any
    // number of times from the same pointers.
    CExchangeDlg() : CDialog(0)
    {
        const std::vector<BYTE>& init = ExchangeInitData();
        InitModalIndirect(ExchangeTemplate().Get(), init.data(), static_cast<DWORD>(init.size()));
    }

    std::wstring m_strName;
    int m_nCount = 0;
    int m_nFlag = 0;
    // -1 means no button of the group is chosen, both when loading and after saving.
    int m_nRadioA = -1;
    int m_nRadioB = -1;
    int m_nPickIndex = -1;
    std::wstring m_strPickEdit;
    std::wstring m_strPickList;
    // Bound to the name edit by DDX_Control while the dialog is up, and released again when it
    // closes.
    CWnd m_wndName;
    // Counts EN_CHANGE from the name edit. Loading the text into the control also raises it.
    int m_nNameChanges = 0;
    int m_nFlagClicks = 0;

protected:
    const CCommandMap& GetCommandMap() const override
    {
        // Chains to the base dialog's map, so commands this map does not name, such as IDOK and
        // IDCANCEL, still reach CDialog.
        static const CCommandMap map = CCommandMap(&CDialog::GetCommandMap())
                                           .OnControl(IDC_NAME, EN_CHANGE, &CExchangeDlg::OnNameChange)
                                           .On(IDC_FLAG, &CExchangeDlg::OnFlagClicked);
        return map;
    }
    void OnNameChange() { ++m_nNameChanges; }
    void OnFlagClicked() { ++m_nFlagClicks; }

    // Runs in both directions: it loads the members into the controls when the dialog is shown,
    // and saves them back when the exchange is a save, as on OK. The order matters, because a
    // refused field stops the save where it occurs.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_NAME, m_wndName);
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        DDX_Check(pDX, IDC_FLAG, m_nFlag);
        DDX_Radio(pDX, IDC_A1, m_nRadioA);
        DDX_Radio(pDX, IDC_B1, m_nRadioB);
        DDX_CBIndex(pDX, IDC_PICK_INDEX, m_nPickIndex);
        DDX_CBString(pDX, IDC_PICK_EDIT, m_strPickEdit);
        DDX_CBString(pDX, IDC_PICK_LIST, m_strPickList);
    }
};


// Setting an edit's text this way raises EN_CHANGE. On a drop-down combo box it sets the text of
// the edit field.
void SetText(CDialog& d, int id, const wchar_t* text)
{
    ::SetDlgItemTextW(d.m_hWnd, id, text);
}

// Returns the BM_GETCHECK state of each id, in the order given.
std::vector<LRESULT> Checks(CDialog& d, std::initializer_list<int> ids)
{
    std::vector<LRESULT> states;
    for (int id : ids)
        states.push_back(SendToItem(d, id, BM_GETCHECK));
    return states;
}

}  // namespace

// Each member is set to a value that only its own kind of exchange can show. For example,
// m_nRadioA = 2 must check the third button of group A, and "gamma" must select "Gamma" at index
// 2.
TEST(Dialog, LoadsEveryKindOfMemberIntoItsControl)
{
    CExchangeDlg dlg;
    dlg.m_strName = L"Tolvaren";
    dlg.m_nCount = -42;
    dlg.m_nFlag = BST_CHECKED;
    dlg.m_nRadioA = 2;
    dlg.m_nRadioB = -1;
    dlg.m_nPickIndex = 1;
    dlg.m_strPickEdit = L"free text";  // no such item: the edit field shows it
    dlg.m_strPickList = L"gamma";      // items match without regard to case

    INT_PTR result = RunScripted(dlg, [](CDialog& d) {
        auto& x = static_cast<CExchangeDlg&>(d);
        EXPECT_EQ(L"Tolvaren", WindowText(d.GetDlgItem(IDC_NAME)));
        // DDX_Control has attached the member to the dialog's own edit window.
        EXPECT_EQ(d.GetDlgItem(IDC_NAME), x.m_wndName.m_hWnd);
        EXPECT_EQ(L"-42", WindowText(d.GetDlgItem(IDC_COUNT)));
        EXPECT_EQ(BST_CHECKED, SendToItem(d, IDC_FLAG, BM_GETCHECK));
        EXPECT_EQ((std::vector<LRESULT>{0, 0, 1}), Checks(d, {IDC_A1, IDC_A2, IDC_A3}));
        EXPECT_EQ((std::vector<LRESULT>{0, 0}), Checks(d, {IDC_B1, IDC_B2}));
        EXPECT_EQ(1, SendToItem(d, IDC_PICK_INDEX, CB_GETCURSEL));
        EXPECT_EQ(CB_ERR, SendToItem(d, IDC_PICK_EDIT, CB_GETCURSEL));
        EXPECT_EQ(L"free text", WindowText(d.GetDlgItem(IDC_PICK_EDIT)));
        EXPECT_EQ(2, SendToItem(d, IDC_PICK_LIST, CB_GETCURSEL));
        // Ends with a code that is neither OK nor Cancel, so DoModal returns 77 and no save
        // exchange runs.
        d.EndDialog(77);
    });

    EXPECT_EQ(77, result);
    EXPECT_EQ(nullptr, dlg.m_wndName.m_hWnd);  // let go with its window
    EXPECT_EQ(L"gamma", dlg.m_strPickList);    // ending without OK saves nothing
}

// Group A starts on A1, so clicking A2 must move the check within the group, leaving 1 as the
// saved index.
TEST(Dialog, OkSavesEveryKindOfControlIntoItsMember)
{
    CExchangeDlg dlg;
    dlg.m_nRadioA = 0;
    dlg.m_nRadioB = 0;

    INT_PTR result = RunScripted(dlg, [](CDialog& d) {
        SetText(d, IDC_NAME, L"Registry");
        // The spaces around the digits are accepted, as the saved value of 17 shows.
        SetText(d, IDC_COUNT, L"  17 ");
        SendToItem(d, IDC_FLAG, BM_CLICK);
        SendToItem(d, IDC_A2, BM_CLICK);
        SendToItem(d, IDC_B2, BM_CLICK);
        // Index 2 is "Gamma". It is saved as an index here and, in the last combo box, as item
        // text.
        SendToItem(d, IDC_PICK_INDEX, CB_SETCURSEL, 2);
        SetText(d, IDC_PICK_EDIT, L"typed");
        SendToItem(d, IDC_PICK_LIST, CB_SETCURSEL, 0);
        // Clicking OK runs the save exchange and then ends the dialog with IDOK, which RunScripted
        // returns.
        SendToItem(d, IDOK, BM_CLICK);
    });

    ASSERT_EQ(IDOK, result);
    EXPECT_EQ(L"Registry", dlg.m_strName);
    EXPECT_EQ(17, dlg.m_nCount);
    EXPECT_EQ(BST_CHECKED, dlg.m_nFlag);
    EXPECT_EQ(1, dlg.m_nRadioA);  // a group ends at the next WS_GROUP control
    EXPECT_EQ(1, dlg.m_nRadioB);
    EXPECT_EQ(2, dlg.m_nPickIndex);
    EXPECT_EQ(L"typed", dlg.m_strPickEdit);
    EXPECT_EQ(L"Alpha", dlg.m_strPickList);
}

// Values that match no button or item load as "nothing chosen", and saving that state writes -1,
// an empty string or BST_UNCHECKED.
TEST(Dialog, NothingChosenSavesAsNone)
{
    CExchangeDlg dlg;
    dlg.m_nRadioA = 5;     // no such button
    dlg.m_nPickIndex = 9;  // no such item
    dlg.m_strPickList = L"Delta";
    dlg.m_nFlag = 5;  // outside 0..2: shown unchecked

    INT_PTR result = RunScripted(dlg, [](CDialog& d) {
        EXPECT_EQ(BST_UNCHECKED, SendToItem(d, IDC_FLAG, BM_GETCHECK));
        SendToItem(d, IDOK, BM_CLICK);
    });

    ASSERT_EQ(IDOK, result);
    EXPECT_EQ(-1, dlg.m_nRadioA);
    EXPECT_EQ(-1, dlg.m_nPickIndex);
    EXPECT_EQ(L"", dlg.m_strPickList);
    EXPECT_EQ(BST_UNCHECKED, dlg.m_nFlag);
}

// A refused number must show one message box, put the focus on the count field with its whole text
// selected, and keep the dialog open. All refused cases come before the accepted ones, so the
// check that m_nCount is still 3 holds for each refused case.
TEST(Dialog, ANumberThatDoesNotParseKeepsTheDialogOpenOnItsField)
{
    struct Case {
        const wchar_t* text;
        bool accepted;
        int value;
    };
    const Case cases[] = {
        {L"12x", false, 0},         {L"", false, 0},       {L"--1", false, 0},
        {L"2147483648", false, 0},  {L"-2147483649", false, 0},
        {L"+5", true, 5},           {L" -2147483648 ", true, INT_MIN},
    };
    const std::wstring refusal = L"Please enter a whole number between -2147483648 and 2147483647.";
    std::vector<std::wstring> boxes;
    // The handler records each box's text and answers IDOK without showing a window. The previous
    // handler is put back once the dialog has closed.
    MessageBoxHandler previousBox = SetMessageBoxHandler([&boxes](const MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    CExchangeDlg dlg;
    dlg.m_nCount = 3;

    // One showing: each refused text leaves the dialog open for the next one.
    INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
        HWND countField = d.GetDlgItem(IDC_COUNT);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
            boxes.clear();
            SetText(d, IDC_COUNT, c.text);
            if (c.accepted) {
                // A direct save exchange returns TRUE only when every field is accepted; for
                // example, "+5" stores 5.
                EXPECT_TRUE(d.UpdateData(TRUE));
                EXPECT_EQ(c.value, static_cast<CExchangeDlg&>(d).m_nCount);
                EXPECT_TRUE(boxes.empty());
                continue;
            }
            ::SetFocus(d.GetDlgItem(IDC_NAME));
            SendToItem(d, IDOK, BM_CLICK);
            EXPECT_EQ(std::vector<std::wstring>{refusal}, boxes);
            EXPECT_EQ(countField, ::GetFocus());
            // EM_GETSEL puts the start in the low word and the end in the high word. For "12x"
            // that gives MAKELONG(0, 3), so the whole text is selected.
            EXPECT_EQ(static_cast<LRESULT>(MAKELONG(0, wcslen(c.text))), SendToItem(d, IDC_COUNT, EM_GETSEL));
            EXPECT_EQ(3, static_cast<CExchangeDlg&>(d).m_nCount);
        }
        // A valid value ends the showing through OK, so the saved 8 proves the dialog was still
        // open and working.
        SetText(d, IDC_COUNT, L"8");
        SendToItem(d, IDOK, BM_CLICK);
    });
    SetMessageBoxHandler(std::move(previousBox));

    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(8, dlg.m_nCount);
}

// The first showing saves through OK. The second must load those saved members again and must not
// add the combo box items twice.
TEST(Dialog, ShownAgainItStartsFromThePreviousEntries)
{
    CExchangeDlg dlg;
    ASSERT_EQ(IDOK, RunScripted(dlg, [](CDialog& d) {
                  SetText(d, IDC_NAME, L"kept");
                  SendToItem(d, IDC_FLAG, BM_CLICK);
                  SendToItem(d, IDC_PICK_INDEX, CB_SETCURSEL, 2);
                  SendToItem(d, IDOK, BM_CLICK);
              }));

    // Second time: the controls show the first entries; changes then cancelled are dropped.
    INT_PTR result = RunScripted(dlg, [](CDialog& d) {
        auto& x = static_cast<CExchangeDlg&>(d);
        EXPECT_EQ(L"kept", WindowText(d.GetDlgItem(IDC_NAME)));
        EXPECT_EQ(d.GetDlgItem(IDC_NAME), x.m_wndName.m_hWnd);
        EXPECT_EQ(BST_CHECKED, SendToItem(d, IDC_FLAG, BM_GETCHECK));
        EXPECT_EQ(2, SendToItem(d, IDC_PICK_INDEX, CB_GETCURSEL));
        EXPECT_EQ(3, SendToItem(d, IDC_PICK_INDEX, CB_GETCOUNT));  // filled afresh, not twice
        SetText(d, IDC_NAME, L"dropped");
        // Cancel ends the dialog without a save exchange, so "dropped" never reaches m_strName.
        SendToItem(d, IDCANCEL, BM_CLICK);
    });

    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(L"kept", dlg.m_strName);
    EXPECT_EQ(BST_CHECKED, dlg.m_nFlag);
    EXPECT_EQ(2, dlg.m_nPickIndex);
}

// Commands and notifications other than OK and Cancel go through the command map, which counts
// them.
TEST(Dialog, OtherCommandsAndNotificationsReachTheCommandMap)
{
    CExchangeDlg dlg;
    INT_PTR result = RunScripted(dlg, [](CDialog& d) {
        auto& x = static_cast<CExchangeDlg&>(d);
        // Resets the count once the dialog is up, so only the two SetText calls below are counted.
        x.m_nNameChanges = 0;  // loading the controls changed the text too
        SetText(d, IDC_NAME, L"one");
        SetText(d, IDC_NAME, L"two");
        // BM_CLICK on the check box sends BN_CLICKED to the dialog, and the map's On entry for
        // IDC_FLAG counts it once.
        SendToItem(d, IDC_FLAG, BM_CLICK);
        d.EndDialog(IDCANCEL);
    });

    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(2, dlg.m_nNameChanges);
    EXPECT_EQ(1, dlg.m_nFlagClicks);
}

TEST(Dialog, InitialisationDataFillsTheComboBoxes)
{
    CExchangeDlg dlg;
    std::vector<std::vector<std::wstring>> items;
    RunScripted(dlg, [&items](CDialog& d) {
        for (int id : {IDC_PICK_INDEX, IDC_PICK_EDIT, IDC_PICK_LIST}) {
            std::vector<std::wstring> texts;
            LRESULT count = SendToItem(d, id, CB_GETCOUNT);
            for (LRESULT i = 0; i < count; ++i) {
                // 64 characters hold each of the short item texts used here.
                wchar_t text[64] = {};
                SendToItem(d, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                texts.push_back(text);
            }
            items.push_back(texts);
        }
        d.EndDialog(IDCANCEL);
    });

    const std::vector<std::wstring> expected = {L"Alpha", L"Beta", L"Gamma"};  // "Skipped" is not a combo entry
    EXPECT_EQ((std::vector<std::vector<std::wstring>>{expected, expected, expected}), items);
}

// An installed handler replaces the system dialog. It receives the request and fills in the path.
// Its TRUE or FALSE becomes IDOK or IDCANCEL.
TEST(FileDialog, TheInstalledHandlerChoosesTheFile)
{
    struct Case {
        BOOL chosen;
        INT_PTR expectedResult;
        const wchar_t* expectedPath;
    };
    const Case cases[] = {{TRUE, IDOK, L"C:\\users\\Public\\Export.reg"}, {FALSE, IDCANCEL, L""}};
    for (const Case& c : cases) {
        std::vector<FileDialogRequest> requests;
        FileDialogHandler previous = SetFileDialogHandler([&](const FileDialogRequest& r, std::wstring& path) {
            requests.push_back(r);
            if (c.chosen)
                path = L"C:\\users\\Public\\Export.reg";
            return c.chosen;
        });
        CFileDialog dialog(FALSE, L".reg", L"My Computer", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                           L"Registry Files v.5.00 (*.reg)|*.reg|All Files (*.*)|*.*||");
        INT_PTR result = dialog.DoModal();
        // Restores the previous handler before any check, so a failing ASSERT does not leave this
        // handler installed for later tests.
        SetFileDialogHandler(std::move(previous));

        EXPECT_EQ(c.expectedResult, result);
        EXPECT_EQ(c.expectedPath, dialog.GetPathName());
        ASSERT_EQ(1u, requests.size());
        const FileDialogRequest& r = requests[0];
        EXPECT_FALSE(r.openFileDialog);
        // The extension was passed as ".reg" and reaches the handler without its leading dot.
        EXPECT_EQ(L"reg", r.defaultExt);
        EXPECT_EQ(L"My Computer", r.fileName);
        EXPECT_EQ(L"Registry Files v.5.00 (*.reg)|*.reg|All Files (*.*)|*.*||", r.filter);
        EXPECT_EQ(static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), r.flags);
    }
}

namespace {

// Answers the next system dialog that this thread activates with a command, as the
// user's click on its button would.
class CDialogAnswer {
public:
    // Installs a CBT hook for this thread only, and removes it in the destructor. The command and
    // the answered window are static, because the hook procedure has no object, so only one
    // instance should exist at a time.
    explicit CDialogAnswer(UINT command) : m_hook(::SetWindowsHookExW(WH_CBT, Hook, nullptr, ::GetCurrentThreadId()))
    {
        s_command = command;
        s_answered = nullptr;
    }
    ~CDialogAnswer() { ::UnhookWindowsHookEx(m_hook); }
    HWND Answered() const { return s_answered; }

private:
    // Answers only the first activation of a window whose class name is "#32770". The command is
    // posted rather than sent, so it arrives through the dialog's own message loop as a button
    // click would. The call is always passed on, so activation goes ahead.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        wchar_t className[16] = {};
        if (code == HCBT_ACTIVATE && s_answered == nullptr &&
            ::GetClassNameW(reinterpret_cast<HWND>(wParam), className, 16) > 0 &&
            wcscmp(className, L"#32770") == 0) {
            s_answered = reinterpret_cast<HWND>(wParam);
            ::PostMessageW(s_answered, WM_COMMAND, MAKEWPARAM(s_command, BN_CLICKED), 0);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline UINT s_command = 0;
    static inline HWND s_answered = nullptr;
    HHOOK m_hook;
};

}  // namespace

// Shows the real system Save dialog with a full path in the temp folder. OK accepts the proposed
// name, and Cancel gives IDCANCEL with an empty path. Without OFN_OVERWRITEPROMPT, an existing
// file of that name raises no second prompt.
TEST(FileDialog, WithoutAHandlerTheSystemDialogShowsAndGivesTheUsersAnswer)
{
    wchar_t folder[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    const std::wstring name = std::wstring(folder) + L"TolvarenDialogTest.reg";
    const struct {
        UINT button;
        INT_PTR expectedResult;
        std::wstring expectedPath;
    } cases[] = {{IDOK, IDOK, name}, {IDCANCEL, IDCANCEL, L""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        CDialogAnswer answer(c.button);
        CFileDialog dialog(FALSE, L".reg", name.c_str(), OFN_HIDEREADONLY, L"Registry Files (*.reg)|*.reg||");
        EXPECT_EQ(c.expectedResult, dialog.DoModal());
        EXPECT_NE(nullptr, answer.Answered());
        // Compares without regard to case. The failure message narrows each wide character to a
        // char.
        EXPECT_TRUE(_wcsicmp(c.expectedPath.c_str(), dialog.GetPathName().c_str()) == 0)
            << "path: " << std::string(dialog.GetPathName().begin(), dialog.GetPathName().end());
    }
}
