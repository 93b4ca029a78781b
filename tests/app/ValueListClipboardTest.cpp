// The value list's clipboard commands through the real main window: copy and paste
// into another key, cut with its marks and the move it makes, a paste of items gone
// meanwhile or of a damaged list from another process, the command states, and a
// real drag of rows out to another window.
#include "tests/app/ValueListFixture.h"

#include <string>
#include <vector>

#include "document/RegItemList.h"
#include "framework/CmdUI.h"
#include "framework/OleDataObject.h"
#include "framework/OleDataSource.h"
#include "tests/app/MouseDrag.h"

using namespace valuelisttest;
using testsupport::CapturedBoxes;
using testsupport::kCtrl;
using testsupport::PressKey;
using testsupport::PumpLikeLoop;

namespace {

// Damaged private-format blocks as another program could leave them; each names a
// value "v" of the key path given, and each is wrong in one way.
std::vector<BYTE> DamagedBlock(int form, const std::wstring& keyPath)
{
    // The block holds a 32-bit item count, one move byte, a 32-bit field, then the key path and
    // the name, each as a 32-bit claimed byte length followed by the UTF-16 text with its NUL;
    // forms 0 to 3 each spoil one of these.
    std::vector<BYTE> bytes;
    // put32 appends the four bytes of v in the machine's own byte order.
    const auto put32 = [&](DWORD v) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
    };
    // The claimed length is written apart from the bytes actually appended, so a form can make the
    // two disagree.
    const auto putString = [&](const std::wstring& s, DWORD claimed) {
        put32(claimed);
        const BYTE* p = reinterpret_cast<const BYTE*>(s.c_str());
        bytes.insert(bytes.end(), p, p + (s.size() + 1) * sizeof(wchar_t));
    };
    // Byte length with the NUL counted: for "v" it is (1 + 1) * 2 = 4.
    const auto size = [](const std::wstring& s) { return static_cast<DWORD>((s.size() + 1) * sizeof(wchar_t)); };
    put32(form == 0 ? 1000000 : 1);  // 0: far more items than the block holds
    bytes.push_back(1);              // a move: a list trusted wrongly would delete its source
    put32(form == 3 ? 0 : 1);        // 3: a key whose name climbs out of its parent
    putString(keyPath, size(keyPath));
    const std::wstring name = form == 3 ? L"..\\Escaped" : L"v";
    // For "v", form 2 claims 4 - 2 = 2 bytes, and form 1 claims 0x7FFFFFF0, far beyond the block's
    // end.
    putString(name, form == 1 ? 0x7FFFFFF0 : form == 2 ? size(name) - 2 : size(name));  // 1: past the end, 2: no NUL
    // Form 2 then cuts the name's last two bytes, its NUL, so the block ends on the character 'v'
    // with no terminator.
    if (form == 2)
        bytes.resize(bytes.size() - 2);
    return bytes;
}
// Matches the forms DamagedBlock builds, 0 to 3; the paste test runs each in turn.
constexpr int kDamagedForms = 4;

// A second process puts a damaged list on the clipboard ("form|key path").
const testsupport::RegisterChildRole g_damagedListRole(L"list-damaged", [](const std::wstring& argument) {
    // For "2|path", _wtoi stops at the bar and gives 2, and the text after the bar is the key
    // path.
    const size_t bar = argument.find(L'|');
    const std::vector<BYTE> bytes = DamagedBlock(_wtoi(argument.c_str()), argument.substr(bar + 1));
    // The bytes go into moveable global memory, the kind SetClipboardData takes, and it is locked
    // only while they are copied in.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    // Exit codes 2 and 3 tell a failed open from a failed set; the test accepts only 0.
    if (!OpenClipboard(nullptr))
        return 2;
    // Emptying first leaves the damaged block as the only content the paste can find.
    EmptyClipboard();
    const bool set = SetClipboardData(g_cfRegItemList, block) != nullptr;
    CloseClipboard();
    return set ? 0 : 3;
});

// A drop target of the test's own on a plain window: it reads the dropped item list,
// pastes it into its key as a move when the drop is one, and answers move.
class MoveDropTarget : public IDropTarget {
public:
    // m_target is the key path into which Drop pastes.
    explicit MoveDropTarget(std::wstring target) : m_target(std::move(target)) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *out = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts, and the object never deletes itself: it lives on the test's stack, and the
    // drag test revokes the registration before it goes out of scope.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Masking with DROPEFFECT_MOVE offers the source a move only, or nothing when it allowed no
    // move.
    STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        *effect &= DROPEFFECT_MOVE;
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect &= DROPEFFECT_MOVE;
        // The drag plan polls m_over to know that the pointer has reached this window before it
        // releases.
        m_over = true;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override { return S_OK; }
    STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        // m_count and m_move record what the source put in the list before SetMove overrides it.
        COleDataObject object;
        object.Attach(data);
        CRegItemList list(&object);
        m_count = list.GetCount();
        m_move = list.IsMove();
        // The paste is made a move whatever the list said, so the drop, not the list, decides; the
        // drag test checks both halves.
        list.SetMove(TRUE);
        // An empty list pastes nothing; the answer is move only when Paste succeeds, which tells
        // the source whether its rows went.
        m_pasted = list.GetCount() > 0 && list.Paste(m_target.c_str());
        *effect = m_pasted ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
        m_dropped = true;
        return S_OK;
    }
    std::wstring m_target;
    bool m_over = false;
    bool m_dropped = false;
    bool m_pasted = false;
    int m_count = 0;
    // Starts TRUE, so the drag test's check for a copy passes only if Drop really read the list.
    BOOL m_move = TRUE;
};

// A value's type and raw bytes, compared as a whole by the defaulted operator==.
struct RawValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    bool operator==(const RawValue&) const = default;
};

class ListClipboardTest : public ValueListTest {
protected:
    // Runs the update step for the command id against m_list, as a menu would, and reports the
    // enabled state it leaves.
    bool Enabled(UINT id)
    {
        CCmdUIState state;
        state.m_nID = id;
        state.DoUpdate(m_list, TRUE);
        return state.m_bEnabled != FALSE;
    }
    bool IsCut(const wchar_t* name) const
    {
        return (ListView_GetItemState(List(), FindRow(name), LVIS_CUT) & LVIS_CUT) != 0;
    }
    // The full path of a subkey of the test key, the form OpenShown, Navigate and the item list
    // take.
    std::wstring PathOf(const wchar_t* relative) const { return m_key.Path() + L"\\" + relative; }
    // The first query, with a null buffer, only learns the size; the second reads that many bytes.
    // RRF_NOEXPAND keeps REG_EXPAND_SZ text unexpanded, so "%SystemRoot%\\x" compares as stored.
    bool Read(const wchar_t* relative, const wchar_t* name, RawValue& value) const
    {
        DWORD size = 0;
        const std::wstring sub = m_key.SubPath() + L"\\" + relative;
        if (RegGetValueW(HKEY_CURRENT_USER, sub.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, nullptr,
                         &size) != ERROR_SUCCESS)
            return false;
        value.bytes.resize(size);
        return RegGetValueW(HKEY_CURRENT_USER, sub.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                            value.bytes.data(), &size) == ERROR_SUCCESS;
    }
    // A value counts as present whenever it reads, whatever its type and even when it is empty.
    bool Has(const wchar_t* relative, const wchar_t* name) const
    {
        RawValue value;
        return Read(relative, name, value);
    }
};

}  // namespace

TEST_F(ListClipboardTest, CopyThenPasteIntoAnotherKeyCopiesEveryTypeByteForByte)
{
    const BYTE binary[] = {0, 1, 0xFE, 0xFF, 0};
    const DWORD dword = 0xDEADBEEF;
    const ULONGLONG qword = 0x0123456789ABCDEFull;
    const wchar_t multi[] = L"one\0two\0";
    const wchar_t expand[] = L"%SystemRoot%\\x";
    const BYTE odd[] = {0x41, 0, 0x42};  // a string type holding an odd byte count
    struct Case {
        const wchar_t* name;
        DWORD type;
        const void* data;
        DWORD size;
    };
    // The default value, every common type, a zero-length value and a two-byte REG_NONE: a
    // byte-for-byte compare catches any conversion made on the way.
    const Case cases[] = {
        {L"", REG_SZ, L"default", sizeof(L"default")},
        {L"sz", REG_SZ, L"text", sizeof(L"text")},
        {L"expand", REG_EXPAND_SZ, expand, sizeof(expand)},
        {L"binary", REG_BINARY, binary, sizeof(binary)},
        {L"dword", REG_DWORD, &dword, sizeof(dword)},
        {L"qword", REG_QWORD, &qword, sizeof(qword)},
        {L"multi", REG_MULTI_SZ, multi, sizeof(multi)},
        {L"none", REG_NONE, binary, 2},
        {L"empty", REG_BINARY, nullptr, 0},
        {L"odd", REG_SZ, odd, sizeof(odd)},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(m_key.SetValue(L"Src", c.name, c.type, c.data, c.size));
    ASSERT_TRUE(m_key.SetString(L"Src\\Sub", L"inner", L"deep"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Dst"));
    OpenShown(PathOf(L"Src"));
    // The key row for Sub makes Ctrl+A take the subkey with the values, so the paste must also
    // bring Dst\\Sub with its value.
    ASSERT_LE(0, m_list->InsertRow(L"Sub", L"", REG_NONE, ROW_KEY));

    PressKey(List(), 'A', kCtrl);
    ASSERT_TRUE(Enabled(ID_EDIT_COPY));
    PressKey(List(), 'C', kCtrl);
    EXPECT_EQ(-1, ListView_GetNextItem(List(), -1, LVNI_CUT));  // a copy marks nothing
    EXPECT_TRUE(CRegItemList::IsOnClipboard());

    Navigate(PathOf(L"Dst"));
    ASSERT_EQ(0, Count());
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    {
        // The confirmation is answered Yes; its text must start with "Copy " and name the
        // destination.
        CapturedBoxes boxes(IDYES);
        PressKey(List(), 'V', kCtrl);
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ(0u, boxes.Texts()[0].rfind(L"Copy ", 0)) << testing::PrintToString(boxes.Texts()[0]);
        EXPECT_NE(std::wstring::npos, boxes.Texts()[0].find(PathOf(L"Dst")));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        RawValue source, copy;
        ASSERT_TRUE(Read(L"Src", c.name, source));
        ASSERT_TRUE(Read(L"Dst", c.name, copy));
        EXPECT_EQ(source, copy);
        EXPECT_EQ(c.type, copy.type);
    }
    EXPECT_TRUE(Has(L"Dst\\Sub", L"inner"));
    // The copy leaves its source whole, and the pasted values show in the list.
    EXPECT_TRUE(Has(L"Src", L"binary"));
    // The new rows show only after messages are pumped, so they are awaited for up to 10000 rather
    // than checked at once.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return FindRow(L"qword") >= 0 && FindRow(L"multi") >= 0; }, 10000));
}

TEST_F(ListClipboardTest, CutMarksTheRowsTakenAndItsPasteMovesTheValues)
{
    for (const wchar_t* name : {L"a", L"b", L"c"})
        ASSERT_TRUE(m_key.SetString(L"Src", name, name));
    ASSERT_TRUE(m_key.CreateSubKey(L"Dst"));
    OpenShown(PathOf(L"Src"));

    // The cut marks only the rows taken; the next steps show a copy and a clear-cut notice each
    // removing the marks, then a fresh cut is pasted.
    Select({L"a", L"b"});
    PressKey(List(), 'X', kCtrl);
    EXPECT_TRUE(IsCut(L"a"));
    EXPECT_TRUE(IsCut(L"b"));
    EXPECT_FALSE(IsCut(L"c"));
    // A copy after the cut ends its marks, and marks nothing itself.
    Select({L"c"});
    PressKey(List(), 'C', kCtrl);
    EXPECT_EQ(-1, ListView_GetNextItem(List(), -1, LVNI_CUT));
    // So does another pane's clearing of the marks.
    Select({L"a", L"b"});
    PressKey(List(), 'X', kCtrl);
    ASSERT_TRUE(IsCut(L"a"));
    Hint(HINT_CLEAR_CUT);
    EXPECT_EQ(-1, ListView_GetNextItem(List(), -1, LVNI_CUT));

    Select({L"a", L"b"});
    PressKey(List(), 'X', kCtrl);
    Navigate(PathOf(L"Dst"));
    {
        CapturedBoxes boxes(IDYES);
        PressKey(List(), 'V', kCtrl);
        ASSERT_EQ(1u, boxes.Texts().size());
        // The question counts the two rows cut.
        EXPECT_EQ(0u, boxes.Texts()[0].rfind(L"Move 2 Item(s)", 0)) << testing::PrintToString(boxes.Texts()[0]);
    }
    for (const wchar_t* name : {L"a", L"b"}) {
        EXPECT_TRUE(Has(L"Dst", name));
        EXPECT_FALSE(Has(L"Src", name));
    }
    EXPECT_TRUE(Has(L"Src", L"c"));
    EXPECT_FALSE(Has(L"Dst", L"c"));
}

TEST_F(ListClipboardTest, AnsweringNoToTheQuestionPastesNothing)
{
    ASSERT_TRUE(m_key.SetString(L"Src", L"a", L"x"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Dst"));
    OpenShown(PathOf(L"Src"));
    Select({L"a"});
    PressKey(List(), 'X', kCtrl);
    Navigate(PathOf(L"Dst"));
    // Answering No leaves the source whole, even though the clipboard holds a cut.
    CapturedBoxes boxes(IDNO);
    PressKey(List(), 'V', kCtrl);
    EXPECT_EQ(1u, boxes.Texts().size());
    EXPECT_TRUE(Has(L"Src", L"a"));
    EXPECT_FALSE(Has(L"Dst", L"a"));
}

TEST_F(ListClipboardTest, APasteOfValuesGoneSinceTheCopyIsReportedAndWritesNothing)
{
    ASSERT_TRUE(m_key.SetString(L"Src", L"gone", L"x"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Dst"));
    OpenShown(PathOf(L"Src"));
    Select({L"gone"});
    PressKey(List(), 'C', kCtrl);
    // The value is deleted after the copy, so the clipboard names something no longer there.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyValueW(HKEY_CURRENT_USER, (m_key.SubPath() + L"\\Src").c_str(), L"gone"));
    Navigate(PathOf(L"Dst"));

    CapturedBoxes boxes(IDYES);
    PressKey(List(), 'V', kCtrl);
    // Beside the question, a box says the paste failed: never a silent success.
    ASSERT_LE(2u, boxes.Texts().size());
    EXPECT_EQ(std::wstring::npos, boxes.Texts().back().find(L"Copy "));
    // The last box carries a warning or error icon.
    EXPECT_NE(0u, boxes.Requests().back().type & (MB_ICONEXCLAMATION | MB_ICONHAND));
    EXPECT_FALSE(Has(L"Dst", L"gone"));
}

TEST_F(ListClipboardTest, ADamagedListFromAnotherProgramPastesNothing)
{
    ASSERT_TRUE(m_key.SetString(L"Src", L"v", L"x"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Dst"));
    OpenShown(PathOf(L"Dst"));
    for (int form = 0; form < kDamagedForms; ++form) {
        SCOPED_TRACE(form);
        // Each damaged block is put on the clipboard by a child process, as another program would;
        // exit code 0 means it was set.
        HANDLE child = testsupport::StartChildRole(L"list-damaged", std::to_wstring(form) + L"|" + PathOf(L"Src"));
        ASSERT_NE(nullptr, child);
        ASSERT_TRUE(testsupport::PumpUntil([child] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; }, 30000));
        DWORD exitCode = 1;
        GetExitCodeProcess(child, &exitCode);
        CloseHandle(child);
        ASSERT_EQ(0u, exitCode);
        ASSERT_TRUE(IsClipboardFormatAvailable(g_cfRegItemList));

        CapturedBoxes boxes(IDYES);
        // The paste is sent as a command to the main window; no box at all means the block is
        // refused before any question is asked.
        m_frame->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_TRUE(Has(L"Src", L"v"));
        EXPECT_FALSE(Has(L"Dst", L"v"));
        // Form 3's name must not reach a key beside the test's subkeys.
        EXPECT_FALSE(m_key.HasSubKey(L"Escaped"));
    }
}

TEST_F(ListClipboardTest, MenuAndToolbarStatesFollowTheSelectionAndTheClipboard)
{
    ASSERT_TRUE(m_key.SetString(L"", L"a", L"x"));
    OpenShown(m_key.Path());
    testsupport::PutClipboardText(L"plain text");
    struct Case {
        const char* name;
        std::vector<const wchar_t*> selected;
        bool listOnClipboard;
        bool copy, paste;
    };
    // Copy and cut follow the selection alone; paste follows only whether an item list is on the
    // clipboard, plain text never enabling it.
    const Case cases[] = {
        {"nothing selected, text on the clipboard", {}, false, false, false},
        {"a value selected, text on the clipboard", {L"a"}, false, true, false},
        {"a value selected, a list on the clipboard", {L"a"}, true, true, true},
        {"nothing selected, a list on the clipboard", {}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.listOnClipboard) {
            CRegItemList list;
            list.AddItem(m_key.Path(), L"a", 1);
            ASSERT_TRUE(list.CopyToClipboard());
        }
        // Index -1 clears selection and focus on every row before the case selects its own.
        ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (const wchar_t* name : c.selected)
            Select({name});
        EXPECT_EQ(c.copy, Enabled(ID_EDIT_COPY));
        EXPECT_EQ(c.copy, Enabled(ID_EDIT_CUT));
        EXPECT_EQ(c.paste, Enabled(ID_EDIT_PASTE));
        PumpLikeLoop();  // the idle pass sets the toolbar's buttons
        CToolBar* bar = m_frame->GetToolBar();
        for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE}) {
            // A negative index would mean the button is missing, so its state is read only once it
            // is found.
            ASSERT_LE(0, bar->SendMessage(TB_COMMANDTOINDEX, id)) << id;
            EXPECT_EQ(id == ID_EDIT_PASTE ? c.paste : c.copy, bar->SendMessage(TB_ISBUTTONENABLED, id) != 0) << id;
        }
    }
}

TEST_F(ListClipboardTest, DraggingRowsOutMovesThemAndTheyLeaveTheList)
{
    for (const wchar_t* name : {L"a", L"b", L"c"})
        ASSERT_TRUE(m_key.SetString(L"Src", name, name));
    ASSERT_TRUE(m_key.CreateSubKey(L"Dst"));
    OpenShown(PathOf(L"Src"));
    // The frame ends at x 700, so the target point at 900, 400 lies outside it.
    SetWindowPos(*m_frame, HWND_TOP, 0, 0, 700, 500, SWP_SHOWWINDOW);
    PumpLikeLoop();

    HWND target = testsupport::SpotWindow({900, 400});
    ASSERT_NE(nullptr, target);
    MoveDropTarget dropTarget(PathOf(L"Dst"));
    ASSERT_EQ(S_OK, RegisterDragDrop(target, &dropTarget));

    Select({L"a", L"b"});
    RECT rect = {};
    // The press lands 5 pixels into the label of row b, at mid-height, so the drag starts on a
    // selected row and carries both.
    ListView_GetItemRect(List(), FindRow(L"b"), &rect, LVIR_LABEL);
    testsupport::MouseDragPlan plan;
    plan.from = {rect.left + 5, (rect.top + rect.bottom) / 2};
    ClientToScreen(List(), &plan.from);
    plan.to = {900, 400};
    plan.overTarget = [&dropTarget] { return dropTarget.m_over; };
    const bool reached = testsupport::RunMouseDrag(plan, 10000);
    const bool dropped = reached && dropTarget.m_dropped;
    // The rows are gone when the drag returns, not only at the next change notice.
    const int rowsAfterDrop = Count();
    // The registration is revoked before dropTarget leaves scope.
    RevokeDragDrop(target);
    DestroyWindow(target);

    ASSERT_TRUE(dropped);
    EXPECT_EQ(2, dropTarget.m_count);
    EXPECT_FALSE(dropTarget.m_move);  // a drag is no cut: the list says copy, the drop decides
    EXPECT_TRUE(dropTarget.m_pasted);
    EXPECT_TRUE(Has(L"Dst", L"a") && Has(L"Dst", L"b"));
    EXPECT_FALSE(Has(L"Src", L"a") || Has(L"Src", L"b"));
    EXPECT_EQ(1, rowsAfterDrop);
    EXPECT_EQ(-1, ListView_GetNextItem(List(), -1, LVNI_CUT));
}
