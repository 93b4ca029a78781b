// The key properties sheet from the program's own resources, driven with messages:
// its texts, the growing count from the worker, a time that cannot be read, and
// the worker ended with the page.
#include "document/KeyProperties.h"

#include "core/Messages.h"
#include "framework/Format.h"
#include "res/resource.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

using namespace testsupport;

namespace {

// What the sheet showed, read while it was up.
struct SheetView {
    std::wstring caption;
    std::wstring tab;
    std::wstring count;
    std::wstring keyClass;
    std::wstring time;
};

// Shows the sheet for path; script runs once the page is up (its window is the
// page), then the sheet is cancelled. Returns DoModal's result.
INT_PTR RunSheet(CKeyProperties& page, const std::wstring& path, const std::function<void(CDialog&)>& script)
{
    page.m_strPath = path;
    CPropertySheet sheet(L"Key Properties");
    sheet.AddPage(&page);
    DialogShownHandler previous = SetDialogShownHandler([&](CDialog& shown) {
        script(shown);
        ::PostMessageW(::GetParent(shown.m_hWnd), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    const INT_PTR result = sheet.DoModal();
    SetDialogShownHandler(std::move(previous));
    return result;
}

SheetView Read(CDialog& page)
{
    SheetView view;
    HWND sheet = ::GetParent(page.m_hWnd);
    view.caption = WindowText(sheet);
    wchar_t tab[64] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = tab;
    item.cchTextMax = 64;
    ::SendMessageW(reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), TCM_GETITEMW, 0,
                   reinterpret_cast<LPARAM>(&item));
    view.tab = tab;
    view.count = WindowText(page.GetDlgItem(IDC_SUBKEY_COUNT));
    view.keyClass = WindowText(page.GetDlgItem(IDC_KEY_CLASS));
    view.time = WindowText(page.GetDlgItem(IDC_LAST_WRITE_TIME));
    return view;
}

// The locale's date and time form of a UTC time, converted to local time by the
// time-zone rules.
std::wstring LocalText(const FILETIME& utc)
{
    SYSTEMTIME utcTime = {};
    SYSTEMTIME local = {};
    ::FileTimeToSystemTime(&utc, &utcTime);
    ::SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local);
    std::tm parts = {};
    parts.tm_year = local.wYear - 1900;
    parts.tm_mon = local.wMonth - 1;
    parts.tm_mday = local.wDay;
    parts.tm_hour = local.wHour;
    parts.tm_min = local.wMinute;
    parts.tm_sec = local.wSecond;
    parts.tm_isdst = -1;
    wchar_t text[128] = {};
    std::wcsftime(text, 128, L"%c", &parts);
    return text;
}

}  // namespace

TEST(KeyProperties, ShowsTheCountTheClassAndTheLocalWriteTime)
{
    ScratchKey scratch(L"KeyProperties");
    HKEY made = nullptr;
    wchar_t keyClass[] = L"Tolvaren Class";
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(scratch.Key(), L"Classy", 0, keyClass, 0, KEY_ALL_ACCESS, nullptr,
                                             &made, nullptr));
    RegCloseKey(made);
    for (const wchar_t* sub : {L"Classy\\A", L"Classy\\A\\B", L"Classy\\C", L"Plain\\X"})
        ASSERT_TRUE(scratch.CreateSubKey(sub));
    FILETIME written = {};
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(scratch.Key(), L"Classy", 0, KEY_QUERY_VALUE, &made));
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(made, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, &written));
    RegCloseKey(made);

    const struct {
        const wchar_t* key;
        const wchar_t* count;
        const wchar_t* keyClass;
    } cases[] = {
        {L"Classy", L"Subkey count: 3", L"Class name is Tolvaren Class"},
        {L"Plain", L"Subkey count: 1", L"Class name is empty"},
        {L"Plain\\X", L"Subkey count: 0", L"Class name is empty"},
    };
    for (const auto& c : cases) {
        CKeyProperties page;
        SheetView view;
        RunSheet(page, scratch.Path() + L"\\" + c.key, [&](CDialog& shown) {
            // The worker's final count arrives by itself.
            PumpUntil([&] { return WindowText(shown.GetDlgItem(IDC_SUBKEY_COUNT)) == c.count; }, 10000);
            view = Read(shown);
        });
        EXPECT_EQ(L"Key Properties", view.caption) << c.key;
        EXPECT_EQ(L"General", view.tab) << c.key;
        EXPECT_EQ(c.count, view.count) << c.key;
        EXPECT_EQ(c.keyClass, view.keyClass) << c.key;
        EXPECT_FALSE(page.IsCounting()) << c.key;
        if (std::wstring(c.key) == L"Classy") {
            EXPECT_EQ(L"Last modification time is " + LocalText(written), view.time);
        }
    }
}

TEST(KeyProperties, AKeyThatCannotBeReadShowsTheInvalidTimeAndKeepsTheCountingText)
{
    ScratchKey scratch(L"KeyPropertiesMissing");
    CKeyProperties page;
    SheetView view;
    RunSheet(page, scratch.Path() + L"\\Missing", [&](CDialog& shown) {
        // The count line changes only by a message; a few of them show it follows each.
        DrainMessages();
        view = Read(shown);
        for (int count : {4321, 8642, 0}) {
            ::SendMessageW(shown.m_hWnd, WM_SUBKEY_COUNT, count, 0);
            EXPECT_EQ(Format(L"Subkey count: %d", count), WindowText(shown.GetDlgItem(IDC_SUBKEY_COUNT)));
        }
    });
    EXPECT_EQ(L"Comptage des sous-clés...", view.count);
    EXPECT_EQ(L"Class name is empty", view.keyClass);
    EXPECT_EQ(L"Last modification time is Invalid DateTime", view.time);
}

TEST(KeyProperties, TimesOutsideTheDateRangeAreInvalid)
{
    const FILETIME zero = {0, 0};  // 1601, before the range
    const FILETIME beyond = {0xFFFFFFFF, 0x7FFFFFFF};
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    EXPECT_EQ(L"Invalid DateTime", CKeyProperties::FormatLastWriteTime(nullptr));
    EXPECT_EQ(L"Invalid DateTime", CKeyProperties::FormatLastWriteTime(&zero));
    EXPECT_EQ(L"Invalid DateTime", CKeyProperties::FormatLastWriteTime(&beyond));
    EXPECT_EQ(LocalText(now), CKeyProperties::FormatLastWriteTime(&now));
}

TEST(KeyProperties, ClosingThePageWhileCountingEndsTheWorker)
{
    ScratchKey scratch(L"KeyPropertiesLong");
    // Enough keys that the count is still running when the sheet closes at once.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(scratch.CreateSubKey(Format(L"K%04d", i)));
    CKeyProperties page;
    std::wstring countSeen;
    const INT_PTR result = RunSheet(page, scratch.Path(), [&](CDialog& shown) {
        countSeen = WindowText(shown.GetDlgItem(IDC_SUBKEY_COUNT));
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(L"Comptage des sous-clés...", countSeen);
    // The page's destruction ended the walk and waited for the thread.
    EXPECT_FALSE(page.IsCounting());
}
