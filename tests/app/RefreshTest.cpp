#include "tests/app/ValueListFixture.h"
#include "tests/app/PaneIdle.h"
#include "tests/app/RealInput.h"
#include "tests/registry/UnreadableValues.h"

#include "core/Messages.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "framework/Thread.h"
#include "registry/ChngMntr.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

using namespace valuelisttest;

namespace {

// The change monitor as the frame hands it to the panes with hint 1; never started.
struct Monitor {
    explicit Monitor(const wchar_t* root) : monitor(nullptr, root) {}
    CChngMntr monitor;
};

std::wstring ModuleReference(UINT id)
{
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    return Format(L"@%s,-%u", module, id);
}

// The value names of a key in the registry's order.
std::vector<std::wstring> RegistryOrder(const std::wstring& path)
{
    std::vector<std::wstring> names;
    CEzReg reg(path);
    for (BOOL more = reg.FirstValue(); more; more = reg.NextValue())
        names.emplace_back(reg.m_szValueName);
    return names;
}

// Makes a change from a thread of its own at a chosen moment of the frame's handling
// of the change monitor's next report: once the panes have read the registry and
// before the report returns to the monitor, or as it returns.
class ReportSpy {
public:
    enum class Moment { AfterPanesRead, AsReportReturns };

    explicit ReportSpy(HWND frame) : m_frame(frame)
    {
        SetWindowSubclass(m_frame, Procedure, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    ~ReportSpy()
    {
        RemoveWindowSubclass(m_frame, Procedure, 1);
        JoinLate();
    }
    ReportSpy(const ReportSpy&) = delete;
    ReportSpy& operator=(const ReportSpy&) = delete;

    void ChangeAtNextReport(Moment moment, std::function<void()> change)
    {
        JoinLate();
        m_moment = moment;
        m_change = std::move(change);
        m_ran = false;
    }
    // The change was made (the thread making it as the report returned has ended).
    bool Ran()
    {
        JoinLate();
        return m_ran;
    }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data)
    {
        auto* spy = reinterpret_cast<ReportSpy*>(data);
        const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        if (message == g_uRegKeyChangeMsg && spy->m_change)
            spy->Run(std::exchange(spy->m_change, nullptr));
        return result;
    }
    void Run(std::function<void()> change)
    {
        m_ran = true;
        if (m_moment == Moment::AfterPanesRead) {
            std::thread(change).join();
            return;
        }
        m_returned.ResetEvent();
        m_late = std::thread([this, change] {
            if (m_returned.Lock(10000))
                change();
        });
        // Set last: the change races the monitor's going on from this report.
        m_returned.SetEvent();
    }
    void JoinLate()
    {
        if (m_late.joinable())
            m_late.join();
    }

    HWND m_frame;
    Moment m_moment = Moment::AfterPanesRead;
    std::function<void()> m_change;
    bool m_ran = false;
    CEvent m_returned{FALSE, TRUE};
    std::thread m_late;
};

class RefreshTest : public ValueListTest {
protected:
    // Hint 1 as the frame forwards it, to the value list alone: the tree answers it
    // with a walk of the whole root that has nothing to do with these tests.
    void Changed(const wchar_t* root = L"CURRENT_USER")
    {
        Monitor monitor(root);
        m_list->OnUpdate(nullptr, HINT_KEY_CHANGED, &monitor.monitor);
    }
    void Delete(const wchar_t* name) { ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(m_key.Key(), name)); }
};

}  // namespace

TEST_F(RefreshTest, ChangeUnderTheKeysRootRefreshesAndAnyOtherRootDoesNot)
{
    ASSERT_TRUE(m_key.SetDword(L"", L"a", 1));
    ASSERT_NE(nullptr, Open());
    ASSERT_TRUE(m_key.SetDword(L"", L"b", 2));
    ASSERT_TRUE(m_key.SetDword(L"", L"a", 5));

    Changed(L"LOCAL_MACHINE");
    m_list->OnUpdate(nullptr, HINT_KEY_CHANGED, nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"a"}), Names());
    EXPECT_EQ(L"1", Cell(0, 2));

    Changed(L"current_user");
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), Names());
    EXPECT_EQ(L"5", Cell(0, 2));
}

TEST_F(RefreshTest, RewrittenRowShowsOnlyTheNewValuesTypeDataAndInfo)
{
    const std::wstring indirect = ModuleReference(57344);
    ASSERT_TRUE(m_key.SetString(L"", L"Text", indirect));
    ASSERT_TRUE(m_key.SetString(L"", L"Number", L"HKLM\\Software"));
    ASSERT_NE(nullptr, Open());
    ASSERT_EQ(L"Tolvaren", Cell(FindRow(L"Text"), 3));
    ASSERT_EQ(IMAGE_KEY, Image(FindRow(L"Number"), 2));

    ASSERT_TRUE(m_key.SetString(L"", L"Text", L"plain"));
    ASSERT_TRUE(m_key.SetDword(L"", L"Number", 9));
    Hint(HINT_VALUE_ADDED);
    const Row text = RowAt(FindRow(L"Text"));
    EXPECT_EQ(L"plain", text.data);
    EXPECT_EQ(L"", text.info);
    const Row number = RowAt(FindRow(L"Number"));
    EXPECT_EQ(L"REG_DWORD", number.type);
    EXPECT_EQ(L"9", number.data);
    EXPECT_EQ(IMAGE_DWORD, number.nameImage);
    EXPECT_EQ(kNoCellImage, number.dataImage);
}

TEST_F(RefreshTest, OutsideRenamesKeepTheirRows)
{
    for (const wchar_t* name : {L"one", L"two", L"three", L"four"})
        ASSERT_TRUE(m_key.SetDword(L"", name, 1));
    ASSERT_NE(nullptr, Open());
    const std::vector<std::wstring> before = Names();
    const int two = FindRow(L"two");
    m_list->SelectItem(two);

    // A new name for a value keeps its place and its selection.
    Delete(L"two");
    ASSERT_TRUE(m_key.SetDword(L"", L"deux", 1));
    Changed();
    std::vector<std::wstring> expected = before;
    expected[static_cast<size_t>(two)] = L"deux";
    EXPECT_EQ(expected, Names());
    EXPECT_EQ(two, Selected());

    // A change of case only: one row, with the new spelling.
    Delete(L"one");
    ASSERT_TRUE(m_key.SetDword(L"", L"ONE", 1));
    Changed();
    expected[static_cast<size_t>(FindRow(L"one"))] = L"ONE";
    EXPECT_EQ(expected, Names());

    // Two gone, one new: the new one takes the lower row, the other row goes.
    const int three = FindRow(L"three");
    const int four = FindRow(L"four");
    Delete(L"three");
    Delete(L"four");
    ASSERT_TRUE(m_key.SetDword(L"", L"five", 1));
    Changed();
    expected[static_cast<size_t>(std::min(three, four))] = L"five";
    expected.erase(expected.begin() + std::max(three, four));
    EXPECT_EQ(expected, Names());
}

TEST_F(RefreshTest, HundredRowsRefreshInPlaceAndMoreReloadInRegistryOrder)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(m_key.SetDword(L"", Format(L"v%03d", i).c_str(), static_cast<DWORD>(i)));
    ASSERT_NE(nullptr, Open());
    ClickHeader(0);
    ClickHeader(0);  // descending
    ASSERT_EQ(L"v099", Cell(0, 0));

    // Refreshed in place: the sort stays, the new value comes last.
    ASSERT_TRUE(m_key.SetDword(L"", L"a", 1));
    Changed();
    ASSERT_EQ(101, Count());
    EXPECT_EQ(L"v099", Cell(0, 0));
    EXPECT_EQ(L"v000", Cell(99, 0));
    EXPECT_EQ(L"a", Cell(100, 0));

    // Above 100 rows a change reloads: the registry's order again.
    ClickHeader(0);
    ASSERT_TRUE(m_key.SetDword(L"", L"b", 1));
    Changed();
    EXPECT_EQ(RegistryOrder(m_key.Path()), Names());
}

TEST_F(RefreshTest, ChangeByAnotherProcessReachesTheListThroughAMonitor)
{
    ASSERT_NE(nullptr, Open());
    ASSERT_EQ(0, Count());
    ASSERT_TRUE(StartMonitorThread(new CChngMntr(*m_frame, L"CURRENT_USER")));
    // The monitor is armed once StartMonitorThread returns: no wait is needed.

    std::wstring command = Format(L"C:\\windows\\system32\\reg.exe add \"HKCU\\%s\" /v FromOutside /t REG_SZ /d x /f",
                                  m_key.SubPath().c_str());
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // The monitor reports after 300 quiet milliseconds; the bound only keeps a lost
    // notification from hanging the test.
    const DWORD changed = GetTickCount();
    while (FindRow(L"FromOutside") < 0 && GetTickCount() - changed < 10000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT | QS_SENDMESSAGE);
        DrainMessages();
    }
    EXPECT_GE(FindRow(L"FromOutside"), 0);

    g_evAppExit.SetEvent();
    EXPECT_TRUE(WaitForMonitorThreads(5000));
}

// Two quick changes from elsewhere, the second while the list handles the report of
// the first: once things are quiet the list shows exactly the key's values, for a
// key refreshed row by row and for one listed afresh.
TEST_F(RefreshTest, QuickOutsideChangesLeaveTheListEqualToTheKey)
{
    using Moment = ReportSpy::Moment;
    struct Step {
        const wchar_t* name;
        const wchar_t* data;  // null: deleted
    };
    const struct {
        const char* pair;
        Step first;
        Step second;
    } pairs[] = {
        {"add, then change", {L"s", L"z"}, {L"keep", L"CHANGED"}},
        {"add, then delete", {L"s", L"z"}, {L"keep", nullptr}},
        {"delete, then add", {L"keep", nullptr}, {L"t", L"new"}},
        {"change, then change", {L"keep", L"first"}, {L"keep", L"second"}},
    };
    const struct {
        const char* size;
        int fillers;
    } sizes[] = {{"few values", 3}, {"many values", 1500}};
    const Moment moments[] = {Moment::AfterPanesRead, Moment::AsReportReturns};

    const auto apply = [this](const Step& step) {
        if (step.data != nullptr)
            EXPECT_TRUE(m_key.SetString(L"", step.name, step.data));
        else
            EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(m_key.Key(), step.name));
    };
    // Every value of the key as the list should show it: all are strings.
    const auto registryRows = [this] {
        std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> rows;
        wchar_t name[256];
        wchar_t data[256];
        for (DWORD i = 0;; ++i) {
            DWORD nameLength = 256, dataSize = sizeof(data), type = 0;
            if (RegEnumValueW(m_key.Key(), i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                              &dataSize) != ERROR_SUCCESS)
                break;
            EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
            rows.emplace_back(std::wstring(name, nameLength), L"REG_SZ", std::wstring(data));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // Rows that only one of the two holds: shown on a failure instead of thousands of rows.
    const auto sameRows = [](const auto& registry, const auto& list) {
        std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> missing, stale;
        std::set_difference(registry.begin(), registry.end(), list.begin(), list.end(), std::back_inserter(missing));
        std::set_difference(list.begin(), list.end(), registry.begin(), registry.end(), std::back_inserter(stale));
        if (missing.empty() && stale.empty())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "not listed: " << testing::PrintToString(missing)
                                           << "; listed, not in the key: " << testing::PrintToString(stale);
    };
    const auto listRows = [this] {
        std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> rows;
        for (int row = 0; row < Count(); ++row)
            rows.emplace_back(Cell(row, 0), Cell(row, 1), Cell(row, 2));
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    for (const auto& size : sizes) {
        SCOPED_TRACE(size.size);
        for (int i = 0; i < size.fillers; ++i)
            ASSERT_TRUE(m_key.SetString(L"", Format(L"v%04d", i).c_str(), L"filler"));
        ASSERT_TRUE(m_key.SetString(L"", L"keep", L"old"));
        ASSERT_NE(nullptr, Open());
        auto spy = std::make_unique<ReportSpy>(*m_frame);
        for (const Moment moment : moments) {
            SCOPED_TRACE(moment == Moment::AfterPanesRead ? "after the panes read" : "as the report returns");
            for (const auto& pair : pairs) {
                SCOPED_TRACE(pair.pair);
                apply({L"keep", L"old"});
                RegDeleteValueW(m_key.Key(), L"s");
                RegDeleteValueW(m_key.Key(), L"t");
                ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
                ASSERT_TRUE(sameRows(registryRows(), listRows()));

                spy->ChangeAtNextReport(moment, [&apply, &pair] { apply(pair.second); });
                apply(pair.first);
                ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
                ASSERT_TRUE(spy->Ran());
                ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
                EXPECT_TRUE(sameRows(registryRows(), listRows()));
            }
        }
        spy.reset();
        Close();
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(m_key.Key(), nullptr));
    }
}

TEST_F(RefreshTest, UnreadableAndOddValuesNeverBreakThePane)
{
    // Last in creation order and in name order alike.
    const std::wstring unreadableName = std::wstring(L"z") + testsupport::kUnreadableMark;
    testsupport::UnreadableValues unreadable;
    testsupport::CapturedBoxes boxes;
    const BYTE unknown[] = {1, 2, 3};
    const BYTE odd[] = {'A', 0, 'B'};
    const BYTE unterminated[] = {'a', 0, 'b', 0, 'c', 0};
    const std::vector<BYTE> large(1024 * 1024, 0x5a);
    ASSERT_TRUE(m_key.SetValue(L"", L"Unknown", 0x12345, unknown, sizeof(unknown)));
    ASSERT_TRUE(m_key.SetValue(L"", L"Odd", REG_SZ, odd, sizeof(odd)));
    ASSERT_TRUE(m_key.SetValue(L"", L"Unterminated", REG_SZ, unterminated, sizeof(unterminated)));
    ASSERT_TRUE(m_key.SetValue(L"", L"Large", REG_BINARY, large.data(), static_cast<DWORD>(large.size())));
    ASSERT_TRUE(m_key.SetDword(L"", unreadableName.c_str(), 1));

    // The enumeration stops at the value it cannot read, and says so.
    std::vector<std::wstring> readable;
    CEzReg reg(m_key.Path());
    for (BOOL more = reg.FirstValue(); more; more = reg.NextValue())
        readable.emplace_back(reg.m_szValueName);
    EXPECT_EQ(ERROR_MORE_DATA, reg.m_lError);

    ASSERT_NE(nullptr, Open());
    EXPECT_EQ(4u, readable.size());
    EXPECT_EQ(readable, Names());
    const std::wstring errorBox = m_key.Path() + L"\n" + SystemErrorText(ERROR_MORE_DATA);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "loaded" : "refreshed");
        // Each reading of the list tells the user that it stopped short.
        ASSERT_EQ(static_cast<size_t>(pass + 1), boxes.Texts().size());
        EXPECT_EQ(0u, boxes.Texts().back().rfind(errorBox, 0)) << testing::PrintToString(boxes.Texts().back());
        const int unknownRow = FindRow(L"Unknown");
        ASSERT_GE(unknownRow, 0);
        EXPECT_EQ(L"0x12345", Cell(unknownRow, 1));
        EXPECT_EQ(L"01 02 03", Cell(unknownRow, 2));
        EXPECT_EQ(0x12345u, m_list->GetItemType(unknownRow));
        ASSERT_GE(FindRow(L"Odd"), 0);
        EXPECT_EQ(L"A", Cell(FindRow(L"Odd"), 2));
        ASSERT_GE(FindRow(L"Unterminated"), 0);
        EXPECT_EQ(L"abc", Cell(FindRow(L"Unterminated"), 2));
        ASSERT_GE(FindRow(L"Large"), 0);
        const std::wstring data = Cell(FindRow(L"Large"), 2);
        EXPECT_EQ(3u * large.size() - 1, data.size());
        EXPECT_EQ(L"5a 5a", data.substr(0, 5));
        Changed();
    }
    EXPECT_EQ(readable, Names());
}

TEST_F(RefreshTest, TenThousandValuesAllArrive)
{
    // The time the fill takes is measured by the browsing benchmark; here, every row.
    constexpr int kValues = 10000;
    for (int i = 0; i < kValues; ++i) {
        const DWORD data = static_cast<DWORD>(i);
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(m_key.Key(), Format(L"value %05d", i).c_str(), 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&data), sizeof(data)));
    }
    ASSERT_NE(nullptr, Open(L"CURRENT_USER"));
    Navigate(m_key.Path());
    ASSERT_EQ(kValues, Count());
}

TEST_F(RefreshTest, RefreshHintRechecksTheRootsAndListsTheKeyAfresh)
{
    ASSERT_TRUE(m_key.SetDword(L"", L"a", 1));
    ASSERT_TRUE(m_key.CreateSubKey(L"Old"));
    ASSERT_NE(nullptr, Open());
    CLeftView* tree = m_frame->GetLeftView();
    const HTREEITEM current = tree->GetSelectedItem();
    ASSERT_EQ(m_key.Path(), tree->GetItemPath(current));
    tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(current));
    ASSERT_NE(nullptr, tree->FindChild(L"Old", current));
    // The tree's top level out of step with the registry.
    tree->SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(tree->FindChild(L"USERS", nullptr)));

    // No change monitor watches any more: they end at the exit event, which is then
    // cleared so that the panes act on hints again. The changes below reach no pane
    // on their own.
    g_evAppExit.SetEvent();
    ASSERT_TRUE(WaitForMonitorThreads(5000));
    g_evAppExit.ResetEvent();
    ASSERT_TRUE(m_key.SetDword(L"", L"a", 3));
    ASSERT_TRUE(m_key.SetDword(L"", L"b", 2));
    ASSERT_TRUE(m_key.CreateSubKey(L"New"));
    Sleep(500);  // longer than a monitor waits for changes to settle
    DrainMessages();
    ASSERT_EQ((std::vector<std::wstring>{L"a"}), Names());

    Hint(HINT_REFRESH);
    std::vector<std::wstring> roots;
    for (HTREEITEM root = tree->GetChild(nullptr); root != nullptr; root = tree->GetNextSibling(root))
        roots.push_back(tree->GetItemText(root));
    std::vector<std::wstring> rootNames;
    for (int index = 0; index < ROOT_KEY_COUNT; ++index)
        rootNames.emplace_back(GetRootKeyName(index));
    EXPECT_EQ(rootNames, roots);
    // The same key again, listed from the registry; its expanded branch stays as it was.
    EXPECT_EQ(m_key.Path(), m_doc->GetPath());
    EXPECT_EQ(current, tree->GetSelectedItem());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), Names());
    EXPECT_EQ(L"3", Cell(0, 2));
    EXPECT_EQ(nullptr, tree->FindChild(L"New", current));
}

// F5 at a key whose name holds a control character (a TAB) lists that very key again:
// the current path is exact, and a parse would drop the TAB and lead to the parent.
TEST_F(RefreshTest, F5AtAKeyNamedWithATabStaysAtThatKey)
{
    const std::wstring tabKey = m_key.Path() + L"\\Tab\tName";
    ASSERT_TRUE(m_key.SetDword(L"", L"inParent", 1));
    ASSERT_TRUE(m_key.SetDword(L"Tab\tName", L"inTab", 2));
    OpenShown();
    m_doc->NavigateToKeyPath(nullptr, tabKey.c_str(), TRUE);
    ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
    ASSERT_EQ(std::vector<std::wstring>{L"inTab"}, Names());

    testsupport::RealInput input;
    input.Key(VK_F5);
    ASSERT_TRUE(input.Play()) << input.Failure();
    ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));

    EXPECT_EQ(tabKey, m_doc->GetPath());
    const std::wstring title = m_frame->GetWindowText();
    const std::wstring shown = L" " + tabKey + L" ";
    EXPECT_EQ(shown, title.substr(title.size() - std::min(title.size(), shown.size()))) << title;
    EXPECT_EQ(std::vector<std::wstring>{L"inTab"}, Names());
    CLeftView* tree = m_frame->GetLeftView();
    EXPECT_EQ(tabKey, tree->GetItemPath(tree->GetSelectedItem()));
    EXPECT_EQ(tabKey, m_doc->GetHistory().GetAt(0));
    EXPECT_EQ(0, m_doc->GetHistoryIndex());
}
