// The value editor opened from the value list and driven with the real keyboard and
// mouse: a change of the number base alone writes nothing.
#include "tests/app/ValueListFixture.h"

#include <string>

#include "document/ValueDlg.h"
#include "framework/Dialog.h"
#include "tests/app/RealInput.h"

using namespace valuelisttest;
using testsupport::Bytes;
using testsupport::CapturedBoxes;
using testsupport::Le;

namespace {

FILETIME LastWrite(HKEY key)
{
    FILETIME time = {};
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &time);
    return time;
}

Bytes ReadBytes(HKEY key, const wchar_t* name, DWORD& type)
{
    BYTE data[64] = {};
    DWORD size = sizeof(data);
    if (RegQueryValueExW(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS)
        return {};
    return Bytes(data, data + size);
}

class ValueEditorInputTest : public ValueListTest {
protected:
    // The program's number format is decimal: the editor opens with the decimal base.
    void SetUp() override
    {
        AfxGetApp()->WriteProfileString(L"Numbers", nullptr, nullptr);
        ValueListTest::SetUp();
    }
    void TearDown() override
    {
        ValueListTest::TearDown();
        AfxGetApp()->WriteProfileString(L"Numbers", nullptr, nullptr);
        COptions::LoadNumberFormat();
    }
};

}  // namespace

// Enter on the row opens the editor; the hexadecimal base is clicked with the mouse,
// and Enter gives OK. The DWORD holds 8 bytes, of which its number shows 4: writing
// the number again would drop the others.
TEST_F(ValueEditorInputTest, TheBaseClickedWithTheMouseThenEnterWritesNothing)
{
    const Bytes data = Le(0x0807060504030201, 8);
    ASSERT_TRUE(m_key.SetValue(L"", L"v", REG_DWORD, data.data(), static_cast<DWORD>(data.size())));
    OpenShown();
    Select({L"v"});
    SetFocus(List());
    const FILETIME before = LastWrite(m_key.Key());
    CapturedBoxes boxes;

    // The editor is placed so that its hexadecimal button lies under a point chosen
    // beforehand, where the script clicks.
    const POINT click = {400, 300};
    HWND editor = nullptr;
    DialogShownHandler previous = SetDialogShownHandler([&](CDialog& dialog) {
        HWND hex = dialog.GetDlgItem(IDC_FORMAT_HEX);
        RECT button = {};
        GetWindowRect(hex, &button);
        RECT window = {};
        GetWindowRect(dialog.m_hWnd, &window);
        SetWindowPos(dialog.m_hWnd, nullptr, window.left + click.x - (button.left + button.right) / 2,
                     window.top + click.y - (button.top + button.bottom) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        editor = dialog.m_hWnd;
    });
    auto hexChecked = [&] {
        return editor != nullptr && IsWindow(editor) &&
               SendMessageW(GetDlgItem(editor, IDC_FORMAT_HEX), BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    std::wstring shown;
    testsupport::RealInput input;
    input.Key(VK_RETURN)
        .WaitFor([&] { return editor != nullptr; }, L"the value editor")
        .Pause(100)
        .Click(click)
        .WaitFor(hexChecked, L"the hexadecimal base chosen")
        .WaitFor(
            [&] {
                shown = testsupport::WindowText(GetDlgItem(editor, IDC_VALUE_TEXT));
                return true;
            },
            L"the value text read")
        .Key(VK_RETURN)
        .WaitFor([&] { return !IsWindow(editor) || !IsWindowVisible(editor); }, L"the editor closed");
    const bool played = input.Play();
    SetDialogShownHandler(std::move(previous));
    ASSERT_TRUE(played) << testing::PrintToString(input.Failure());

    EXPECT_EQ(L"0x04030201", shown);
    DWORD type = 0;
    EXPECT_EQ(data, ReadBytes(m_key.Key(), L"v", type));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    const FILETIME after = LastWrite(m_key.Key());
    EXPECT_EQ(0, CompareFileTime(&before, &after)) << "the value was written";
    EXPECT_TRUE(boxes.Texts().empty());
}
