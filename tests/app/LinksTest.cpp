// Links in value data through the real main window: the icons of real values in the
// Data column, the hand over an icon, a click on an icon following the link, the
// menu items, and showing a key without reaching out to shares or devices.
#include "tests/app/ValueListFixture.h"

#include <shlwapi.h>

#include <atomic>

#include "document/ValueLinks.h"
#include "search/RegFindView.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"

using namespace valuelisttest;
using testsupport::PumpUntil;

namespace {

const wchar_t kGuid[] = L"{7011A9E0-4C1D-4B2E-9F3A-00C0FFEE0001}";

std::wstring WindowsDirectory()
{
    wchar_t directory[MAX_PATH] = {};
    GetWindowsDirectoryW(directory, MAX_PATH);
    return directory;
}

// Counts the file-system calls of the link tests and the indirect-string
// resolutions while it lives (through their seams), passing each call on.
class CountedOutsideCalls {
public:
    CountedOutsideCalls()
    {
        s_fileCalls = 0;
        s_resolutions = 0;
        m_exists = seams::g_pfnPathFileExists;
        m_onPath = seams::g_pfnPathFindOnPath;
        m_resolve = seams::g_pfnLoadIndirectString;
        s_resolveSystem = reinterpret_cast<seams::LoadIndirectStringFn>(
            GetProcAddress(LoadLibraryW(L"shlwapi.dll"), MAKEINTRESOURCEA(487)));
        seams::g_pfnPathFileExists = [](LPCWSTR path) -> BOOL {
            ++s_fileCalls;
            return PathFileExistsW(path);
        };
        seams::g_pfnPathFindOnPath = [](LPWSTR path, LPCWSTR* dirs) -> BOOL {
            ++s_fileCalls;
            return PathFindOnPathW(path, dirs);
        };
        seams::g_pfnLoadIndirectString = [](const wchar_t* source, wchar_t* out, UINT size, void** reserved) {
            ++s_resolutions;
            return s_resolveSystem(source, out, size, reserved);
        };
    }
    ~CountedOutsideCalls()
    {
        seams::g_pfnPathFileExists = m_exists;
        seams::g_pfnPathFindOnPath = m_onPath;
        seams::g_pfnLoadIndirectString = m_resolve;
    }
    int FileCalls() const { return s_fileCalls; }
    int Resolutions() const { return s_resolutions; }

private:
    static inline std::atomic<int> s_fileCalls{0};
    static inline std::atomic<int> s_resolutions{0};
    static inline seams::LoadIndirectStringFn s_resolveSystem = nullptr;
    seams::PathFileExistsFn m_exists;
    seams::PathFindOnPathFn m_onPath;
    seams::LoadIndirectStringFn m_resolve;
};

class LinksTest : public ValueListTest {
protected:
    int DataColumn() const { return m_list->GetDataColumn(); }

    RECT IconRect(int row) const
    {
        RECT icon = {};
        EXPECT_TRUE(ListView_GetSubItemRect(List(), row, DataColumn(), LVIR_ICON, &icon));
        return icon;
    }
    POINT IconPoint(int row) const
    {
        const RECT icon = IconRect(row);
        return {(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    }
    POINT LabelPoint(int row) const
    {
        RECT cell = {};
        ListView_GetSubItemRect(List(), row, DataColumn(), LVIR_BOUNDS, &cell);
        return {IconRect(row).right + 10, (cell.top + cell.bottom) / 2};
    }
    // Clicks the list at a point with the mouse, as the user does.
    void Click(POINT point)
    {
        const LPARAM at = MAKELPARAM(point.x, point.y);
        PostMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(List(), WM_LBUTTONUP, 0, at);
    }
    // The popup's items from the top: each item's command and text (0 for a separator).
    std::vector<std::pair<UINT, std::wstring>> MenuItems(HMENU popup)
    {
        std::vector<std::pair<UINT, std::wstring>> items;
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            wchar_t text[512] = {};
            GetMenuStringW(popup, i, text, 512, MF_BYPOSITION);
            items.emplace_back(GetMenuItemID(popup, i), text);
        }
        return items;
    }
};

}  // namespace

TEST_F(LinksTest, DataCellsOfRealValuesShowTheirLinkIcon)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Child"));
    const std::wstring backslashes(10000, L'\\');
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::wstring data;
        int image;
    };
    const Case cases[] = {
        {L"FullKey", REG_SZ, L"HKEY_CURRENT_USER\\Software", IMAGE_KEY},
        {L"RelativeKey", REG_SZ, L"Child", IMAGE_KEY},
        {L"Guid", REG_SZ, kGuid, IMAGE_GUID_LINK},
        {L"BareGuid", REG_SZ, L"7011A9E0-4C1D-4B2E-9F3A-00C0FFEE0001 text", IMAGE_GUID_LINK},
        {L"KeyAndGuid", REG_SZ, std::wstring(L"HKCR\\CLSID\\") + kGuid, IMAGE_KEY},
        {L"Program", REG_EXPAND_SZ, L"%SystemRoot%\\notepad.exe /x", IMAGE_FILE_LINK},
        {L"Share", REG_SZ, L"\\\\server\\share\\app.exe", IMAGE_FILE_LINK},
        {L"Lines", REG_MULTI_SZ, std::wstring(L"C:\\Windows\0second\0", 18), IMAGE_FILE_LINK},
        // Almost links: none.
        {L"LongGuid", REG_SZ, L"{7011A9E0-4C1D-4B2E-9F3A-00C0FFEE00011}", -1},
        {L"ShortGuid", REG_SZ, L"{7011A9E0-4C1D-4B2E-9F3A-00C0FFEE001}", -1},
        {L"Device", REG_SZ, L"\\Device\\HarddiskVolume1\\x.exe", -1},
        {L"BareName", REG_SZ, L"notepad.exe", -1},
        {L"FileColon", REG_SZ, L"file:", -1},
        {L"Quote", REG_SZ, L"\"unbalanced", -1},
        {L"Backslashes", REG_SZ, backslashes, -1},
        {L"Number", REG_DWORD, L"", -1},
    };
    for (const Case& c : cases) {
        if (c.type == REG_DWORD) {
            ASSERT_TRUE(m_key.SetDword(L"", c.name, 1));
            continue;
        }
        const DWORD size = static_cast<DWORD>((c.data.size() + 1) * sizeof(wchar_t));
        ASSERT_TRUE(m_key.SetValue(L"", c.name, c.type, c.data.c_str(), size));
    }
    ASSERT_NE(nullptr, Open());
    ASSERT_EQ(static_cast<int>(std::size(cases)), Count());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = FindRow(c.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(c.image < 0 ? kNoCellImage : c.image, Image(row, DataColumn()));
        EXPECT_EQ(c.image >= 0, m_list->HasSubItemImage(row, DataColumn()) != FALSE);
    }
}

// The file system is reached through a seam that counts its calls: a key whose data
// names shares and devices is shown (every cell read, as painting does) without one
// file-system call, and an indirect string whose module is on a share is not
// resolved; a local one is, so the counting seam is the one in use.
TEST_F(LinksTest, ShowingAKeyReachesNoShareOrDevice)
{
    ASSERT_TRUE(SetEnvironmentVariableW(L"TOLVAREN_SHARE", L"\\\\server\\share"));
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    ASSERT_TRUE(m_key.SetString(L"", L"Share", L"\\\\server\\share\\app.exe /run"));
    ASSERT_TRUE(m_key.SetString(L"", L"Long", L"\\\\?\\UNC\\server\\share\\x.exe"));
    ASSERT_TRUE(m_key.SetString(L"", L"Pipe", L"\\\\.\\pipe\\tolvaren"));
    ASSERT_TRUE(m_key.SetString(L"", L"Device", L"\\Device\\Mup\\server\\x.dll"));
    ASSERT_TRUE(m_key.SetString(L"", L"RemoteText", L"@\\\\server\\share\\res.dll,-5"));
    ASSERT_TRUE(m_key.SetString(L"", L"VariableText", L"@%TOLVAREN_SHARE%\\res.dll,-5"));
    ASSERT_TRUE(m_key.SetString(L"", L"LocalText", Format(L"@%s,-%u", module, 57344u)));

    CountedOutsideCalls counted;
    ASSERT_NE(nullptr, Open());
    ASSERT_EQ(7, Count());
    for (int row = 0; row < Count(); ++row)
        RowAt(row);
    EXPECT_EQ(IMAGE_FILE_LINK, Image(FindRow(L"Share"), DataColumn()));
    EXPECT_EQ(L"", Cell(FindRow(L"RemoteText"), 3));
    EXPECT_EQ(L"", Cell(FindRow(L"VariableText"), 3));
    EXPECT_EQ(L"Tolvaren", Cell(FindRow(L"LocalText"), 3));
    EXPECT_EQ(0, counted.FileCalls());
    EXPECT_EQ(1, counted.Resolutions());
    SetEnvironmentVariableW(L"TOLVAREN_SHARE", nullptr);
}

TEST_F(LinksTest, TheHandShowsOverDataIconsOnly)
{
    ASSERT_TRUE(m_key.SetString(L"", L"Guid", kGuid));
    ASSERT_NE(nullptr, Open());
    const HCURSOR hand = LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_HAND_CURSOR));
    ASSERT_NE(nullptr, hand);
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);

    SetCursor(arrow);
    const POINT label = LabelPoint(0);
    SendMessageW(List(), WM_MOUSEMOVE, 0, MAKELPARAM(label.x, label.y));
    EXPECT_NE(hand, GetCursor());

    const POINT icon = IconPoint(0);
    LVHITTESTINFO info;
    BOOL onIcon = FALSE;
    ASSERT_TRUE(m_list->SubItemHitTest(info, icon, onIcon));
    EXPECT_EQ(0, info.iItem);
    EXPECT_EQ(DataColumn(), info.iSubItem);
    EXPECT_TRUE(onIcon);
    SendMessageW(List(), WM_MOUSEMOVE, 0, MAKELPARAM(icon.x, icon.y));
    EXPECT_EQ(hand, GetCursor());

    // The name's type icon is no link.
    RECT typeIcon = {};
    ListView_GetSubItemRect(List(), 0, 0, LVIR_ICON, &typeIcon);
    SetCursor(arrow);
    SendMessageW(List(), WM_MOUSEMOVE, 0, MAKELPARAM((typeIcon.left + typeIcon.right) / 2, typeIcon.top + 2));
    EXPECT_NE(hand, GetCursor());
}

TEST_F(LinksTest, ClickingAnIconFollowsTheLink)
{
    testsupport::EnsuredKey definition(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\CLSID\\") + kGuid);
    ASSERT_TRUE(m_key.CreateSubKey(L"Target"));
    const std::wstring windows = WindowsDirectory();
    const std::wstring target = m_key.Path() + L"\\Target";
    const std::wstring clsid = std::wstring(L"CLASSES_ROOT\\CLSID\\") + kGuid;
    struct Case {
        const wchar_t* name;
        std::wstring data;
        std::wstring location;  // where the document is afterwards ("" for unchanged)
        std::wstring verb;      // what was launched ("" for nothing)
        std::wstring file;
        std::wstring parameters;
    };
    const Case cases[] = {
        {L"Key", target, target, L"", L"", L""},
        {L"Relative", L"Target", target, L"", L"", L""},
        {L"Guid", kGuid, clsid, L"", L"", L""},
        // A GUID without braces at the start leads to the definition of the braced one.
        {L"BareGuid", std::wstring(kGuid).substr(1, 36) + L" text", clsid, L"", L"", L""},
        // Explore runs first, then the definition of the GUID that was clicked.
        {L"KeyAndGuid", target + L"\\" + kGuid, clsid, L"", L"", L""},
        {L"Program", L"%SystemRoot%\\notepad.exe /x", L"", L"Open", windows + L"\\explorer.exe",
         L"/n,/select,\"" + windows + L"\\notepad.exe\""},
        {L"Folder", L"%SystemRoot%\\system32", L"", L"open", windows + L"\\system32", L""},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(m_key.SetString(L"", c.name, c.data));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(nullptr, Open());
        const int row = FindRow(c.name);
        ASSERT_GE(row, 0);
        testsupport::CapturedLaunches launches;
        testsupport::CapturedBoxes boxes;
        Click(IconPoint(row));
        const std::wstring expected = c.location.empty() ? m_key.Path() : c.location;
        if (c.verb.empty()) {
            ASSERT_TRUE(PumpUntil([&] { return EqualsNoCase(m_doc->GetPath(), expected); }, 10000))
                << testing::PrintToString(std::wstring(m_doc->GetPath()));
        } else {
            ASSERT_TRUE(PumpUntil([&] { return !launches.Requests().empty(); }, 10000));
            ASSERT_EQ(1u, launches.Requests().size());
            const ShellExecuteRequest& launch = launches.Requests()[0];
            EXPECT_EQ(c.verb, launch.verb);
            EXPECT_TRUE(EqualsNoCase(c.file, launch.file)) << testing::PrintToString(launch.file);
            EXPECT_TRUE(EqualsNoCase(c.parameters, launch.parameters)) << testing::PrintToString(launch.parameters);
            EXPECT_EQ(SW_SHOWNORMAL, launch.show);
        }
        testsupport::DrainMessages();
        EXPECT_TRUE(EqualsNoCase(m_doc->GetPath(), expected));
        EXPECT_TRUE(boxes.Texts().empty());
        Close();
    }
}

TEST_F(LinksTest, AClickBesideTheIconFollowsNothing)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Target"));
    ASSERT_TRUE(m_key.SetString(L"", L"Key", m_key.Path() + L"\\Target"));
    ASSERT_NE(nullptr, Open());
    Click(LabelPoint(0));
    // The click selects the row: once it has, every message of the click is handled.
    ASSERT_TRUE(PumpUntil([&] { return Selected() == 0; }, 10000));
    testsupport::DrainMessages();
    EXPECT_EQ(m_key.Path(), m_doc->GetPath());
}

TEST_F(LinksTest, ExploreOnDataThatNamesNothingSaysSo)
{
    // The data is put into the text, never used as its format.
    const std::wstring data = L"Q:\\missing %s %n\\tool.exe";
    ASSERT_TRUE(m_key.SetString(L"", L"Missing", data));
    ASSERT_NE(nullptr, Open());
    ASSERT_TRUE(m_list->SelectItem(0));
    std::wstring path = L"untouched";
    EXPECT_FALSE(m_list->GetItemFilePath(0, &path));
    EXPECT_EQ(L"untouched", path);
    testsupport::CapturedBoxes boxes;
    testsupport::CapturedLaunches launches;
    m_list->SendMessage(WM_COMMAND, ID_EXPLORE);
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(L"Path was not found \n " + data, boxes.Texts()[0]);
    EXPECT_TRUE(launches.Requests().empty());
}

TEST_F(LinksTest, TheMenuOffersTheFocusedRowsLinks)
{
    const std::wstring lower = L"{7011a9e0-4c1d-4b2e-9f3a-00c0ffee0001}";
    const std::wstring other = L"{00000000-1111-2222-3333-444444444444}";
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'd');
    struct Case {
        std::wstring name;
        std::wstring data;
        std::vector<std::pair<UINT, std::wstring>> items;
    };
    const Case cases[] = {
        {L"plain", kGuid, {{ID_GOTO_DATA_DEFINITION, std::wstring(L"Go to definition ") + kGuid}}},
        // The same GUID in the name and the data (in another case): the name's item only.
        {std::wstring(L"name ") + kGuid, lower, {{ID_GOTO_DEFINITION, std::wstring(L"Go to definition ") + kGuid}}},
        {std::wstring(L"other ") + kGuid, other,
         {{ID_GOTO_DATA_DEFINITION, L"Go to definition " + other},
          {ID_GOTO_DEFINITION, std::wstring(L"Go to definition ") + kGuid}}},
        {L"key", std::wstring(L"HKCR\\CLSID\\") + kGuid,
         {{ID_GOTO_DATA_DEFINITION, std::wstring(L"Go to definition ") + kGuid},
          {ID_EXPLORE, std::wstring(L"Explore HKCR\\CLSID\\") + kGuid},
          {0, L""}}},
        // Long data is shortened for the menu; '&' and '%' show as themselves.
        {L"long", longPath, {{ID_EXPLORE, L"Explore " + longPath.substr(0, 77) + L"..."}, {0, L""}}},
        {L"amp", L"C:\\A&B %s", {{ID_EXPLORE, L"Explore C:\\A&&B %s"}, {0, L""}}},
        {L"none", L"plain words", {}},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(m_key.SetString(L"", c.name.c_str(), c.data));
    ASSERT_NE(nullptr, Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_list->SelectItem(FindRow(c.name)));
        CMenuHandle popup(CreatePopupMenu());
        AppendMenuW(popup.Get(), MF_STRING, ID_DELETE, L"Delete");
        m_list->InsertLinkMenuItems(popup.Get());
        std::vector<std::pair<UINT, std::wstring>> expected = c.items;
        expected.emplace_back(ID_DELETE, L"Delete");
        EXPECT_EQ(expected, MenuItems(popup.Get()));
    }
}

TEST_F(LinksTest, GoToDefinitionOffersASearchForAnUnknownGuid)
{
    const std::wstring unknown = L"{00000000-7011-4A4E-0000-000000000000}";
    ASSERT_TRUE(m_key.SetString(L"", L"Unknown", unknown));
    ASSERT_NE(nullptr, Open());
    ASSERT_TRUE(m_list->SelectItem(0));
    testsupport::CapturedBoxes boxes(IDNO);
    m_list->SendMessage(WM_COMMAND, ID_GOTO_DATA_DEFINITION);
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(L"Search for " + unknown, boxes.Texts()[0]);
    EXPECT_EQ(m_key.Path(), m_doc->GetPath());
}

// The search pane's rows belong to no current key: there only full registry paths
// are registry links, while the value list also takes a key relative to its own.
TEST_F(LinksTest, OnlyTheValueListTakesRelativeKeysForLinks)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Child"));
    ASSERT_NE(nullptr, Open());
    CVestuView* search = m_frame->GetSearchView();
    ASSERT_NE(nullptr, search);
    struct Case {
        const wchar_t* text;
        BOOL inList;
        BOOL inSearch;
    };
    const Case cases[] = {
        {L"Child", TRUE, FALSE},
        {L"HKCU\\Software", TRUE, TRUE},
        {L"NoSuchChild", FALSE, FALSE},
        {L"", FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.inList, m_list->IsRegistryPathText(c.text));
        EXPECT_EQ(c.inSearch, search->IsRegistryPathText(c.text));
    }
    EXPECT_EQ(IMAGE_KEY, m_list->GetLinkImage(L"Child"));
    EXPECT_EQ(-1, search->GetLinkImage(L"Child"));
}

// A row's link test (which asks the registry for a key relative to the current one)
// runs only when the control asks for the row's Data cell, never for every row while
// a key is listed: a key that appears after the listing is seen by the rows asked
// for later, and not by a row asked for before it appeared.
TEST_F(LinksTest, LinkTestsRunOnlyForTheRowsAskedFor)
{
    constexpr int kRows = 2000;
    for (int i = 0; i < kRows; ++i)
        ASSERT_TRUE(m_key.SetString(L"", Format(L"v%04d", i).c_str(), L"Late"));
    ASSERT_NE(nullptr, Open());
    ASSERT_EQ(kRows, Count());
    ASSERT_LT(ListView_GetCountPerPage(List()), kRows);
    const int first = 0;
    const int last = kRows - 1;
    EXPECT_EQ(kNoCellImage, Image(first, DataColumn()));

    ASSERT_TRUE(m_key.CreateSubKey(L"Late"));
    EXPECT_EQ(IMAGE_KEY, Image(last, DataColumn()));
    // Worked out once: the row asked for first keeps what it found.
    EXPECT_EQ(kNoCellImage, Image(first, DataColumn()));
}
