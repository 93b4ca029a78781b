// The about box from the program's own resources, driven by messages: what it
// shows, what its links and its icon start, the pointer over them and the way a
// focused link is drawn.
#include "app/AboutDlg.h"

#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "res/resource.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

std::wstring ModuleLongPath()
{
    wchar_t path[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t longPath[MAX_PATH] = L"";
    ::GetLongPathNameW(path, longPath, MAX_PATH);
    return longPath;
}

std::wstring WindowsFolder()
{
    wchar_t folder[MAX_PATH] = L"";
    ::GetWindowsDirectoryW(folder, MAX_PATH);
    return folder;
}

// Runs the box with a script that checks every control while the dialog is up. The flag shows the
// script really ran, since a dialog that never came up would fail no expectation inside it.
// Afterwards the path the dialog kept is compared again, once the dialog has ended.
TEST(AboutDlgTest, ShowsTheVersionThePathAndTheLinksWithTheFocusOnOk)
{
    CAboutDlg dialog;
    bool ran = false;
    RunScripted(dialog, [&](CDialog& shown) {
        ran = true;
        EXPECT_EQ(L"Version: 4.10.4 64-bit", WindowText(shown.GetDlgItem(IDC_ABOUT_VERSION)));
        EXPECT_EQ(ModuleLongPath(), WindowText(shown.GetDlgItem(IDC_ABOUT_PROGRAM_PATH)));
        EXPECT_EQ(L"https://tolvaren.karsel.example/", WindowText(shown.GetDlgItem(IDC_ABOUT_HOME_LINK)));
        EXPECT_EQ(L"https://tolvaren.karsel.example/contact", WindowText(shown.GetDlgItem(IDC_ABOUT_CONTACT_LINK)));
        EXPECT_EQ(shown.GetDlgItem(IDOK), ::GetFocus());
        EXPECT_NE(0, SendToItem(shown, IDC_ABOUT_ICON, STM_GETICON));
        EXPECT_NE(0, SendToItem(shown, IDC_ABOUT_CONTACT_PICTURE, STM_GETIMAGE, IMAGE_BITMAP));
        // A link is marked as a link by its font: the handle from WM_GETFONT is read back with
        // GetObjectW, and its LOGFONT must be underlined.
        for (int id : {IDC_ABOUT_HOME_LINK, IDC_ABOUT_CONTACT_LINK}) {
            SCOPED_TRACE(id);
            LOGFONTW font = {};
            const auto handle = reinterpret_cast<HFONT>(SendToItem(shown, id, WM_GETFONT));
            ASSERT_NE(nullptr, handle);
            ASSERT_NE(0, ::GetObjectW(handle, sizeof(font), &font));
            EXPECT_TRUE(font.lfUnderline);
        }
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ModuleLongPath(), dialog.GetProgramPath());
}

// Each case clicks one control and expects exactly one captured launch with the given verb, file
// and parameters, no directory and SW_SHOWNORMAL. No message box may be asked for.
TEST(AboutDlgTest, ClicksOpenThePagesAndExplorerAtTheProgramFile)
{
    struct Case {
        int id;
        bool isButton;  // a button takes BM_CLICK, a static the mouse button
        const wchar_t* verb;
        std::wstring file;
        std::wstring parameters;
    };
    const std::wstring program = ModuleLongPath();
    // The icon opens explorer in a new window (/n) with the program file selected. The path is
    // quoted so that blanks in it survive, and this verb is spelled "Open", unlike the links'
    // "open".
    const Case cases[] = {
        {IDC_ABOUT_HOME_LINK, true, L"open", L"https://tolvaren.karsel.example/", L""},
        {IDC_ABOUT_CONTACT_LINK, true, L"open", L"https://tolvaren.karsel.example/contact", L""},
        {IDC_ABOUT_CONTACT_PICTURE, false, L"open", L"https://tolvaren.karsel.example/contact", L""},
        {IDC_ABOUT_ICON, false, L"Open", WindowsFolder() + L"\\explorer.exe", L"/n,/select,\"" + program + L"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Fresh capture objects and a fresh dialog for each case, so each case sees only its own
        // requests. A box the code might show is answered at once instead of blocking the run.
        CapturedLaunches launches;
        CapturedBoxes boxes;
        CAboutDlg dialog;
        RunScripted(dialog, [&](CDialog& shown) {
            if (c.isButton) {
                SendToItem(shown, c.id, BM_CLICK);
            } else {
                // The static controls get a down and an up at client point (2,2), inside the
                // control, as a mouse click would send them.
                SendToItem(shown, c.id, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                SendToItem(shown, c.id, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            }
        });
        ASSERT_EQ(1u, launches.Requests().size());
        const ShellExecuteRequest& request = launches.Requests()[0];
        EXPECT_EQ(c.verb, request.verb);
        EXPECT_EQ(c.file, request.file);
        EXPECT_EQ(c.parameters, request.parameters);
        EXPECT_EQ(L"", request.directory);
        EXPECT_EQ(SW_SHOWNORMAL, request.show);
        EXPECT_TRUE(boxes.Requests().empty());
    }
}

TEST(AboutDlgTest, ThePointerIsTheHandOverTheLinksThePictureAndTheIconOnly)
{
    // The hand comes from the program's own resources, the arrow from the system's. The real
    // pointer is moved by the test, so its position is saved here and restored at the end.
    const HCURSOR hand = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_HAND_CURSOR));
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(nullptr, hand);
    POINT saved = {};
    ::GetCursorPos(&saved);
    CAboutDlg dialog;
    RunScripted(dialog, [&](CDialog& shown) {
        // The system asks the window under the pointer, which hands the question to the box.
        auto pointAt = [&](HWND target, POINT screen) {
            ::SetCursorPos(screen.x, screen.y);
            ::SetCursor(nullptr);
            ::SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            // SetCursor(nullptr) beforehand means a cursor left from an earlier step cannot pass
            // the check. GetCursor then returns only what the WM_SETCURSOR handling set.
            return ::GetCursor();
        };
        for (int id : {IDC_ABOUT_HOME_LINK, IDC_ABOUT_CONTACT_LINK, IDC_ABOUT_CONTACT_PICTURE, IDC_ABOUT_ICON}) {
            SCOPED_TRACE(id);
            const HWND item = shown.GetDlgItem(id);
            RECT rect = {};
            ::GetWindowRect(item, &rect);
            // The control's centre in screen coordinates, e.g. a window rectangle of
            // (100,50)-(180,70) gives (140,60).
            const POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
            EXPECT_EQ(hand, pointAt(item, centre));
            // From the link to an empty part of the box: the arrow again.
            RECT client = {};
            ::GetClientRect(shown.m_hWnd, &client);
            // A point two pixels below the top of the client area, halfway across. The test takes
            // it to lie outside every control, so the box should give the arrow there.
            POINT empty = {client.right / 2, 2};
            ::ClientToScreen(shown.m_hWnd, &empty);
            EXPECT_EQ(arrow, pointAt(shown.m_hWnd, empty));
        }
    });
    ::SetCursorPos(saved.x, saved.y);
}

// The link button as the box draws it into a bitmap, read back pixel by pixel.
class CDrawnLink {
public:
    // Sends WM_DRAWITEM straight to the dialog with a memory DC holding a bitmap of the button's
    // client size. The box's owner-draw code therefore paints into the bitmap, not onto the
    // screen. The caption is then measured in the same DC with the button's font.
    CDrawnLink(CDialog& dialog, int id, UINT state)
    {
        const HWND item = dialog.GetDlgItem(id);
        ::GetClientRect(item, &m_rect);
        HDC screen = ::GetDC(nullptr);
        m_dc = ::CreateCompatibleDC(screen);
        m_bitmap = ::CreateCompatibleBitmap(screen, m_rect.right, m_rect.bottom);
        ::ReleaseDC(nullptr, screen);
        m_old = ::SelectObject(m_dc, m_bitmap);
        // Fields in DRAWITEMSTRUCT order: type, control id, item id, action, state, window, DC,
        // rectangle, item data.
        DRAWITEMSTRUCT draw = {ODT_BUTTON, static_cast<UINT>(id), 0, ODA_FOCUS, state, item, m_dc, m_rect, 0};
        ::SendMessageW(dialog.m_hWnd, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&draw));
        // The caption's extent in the button's font, as the box measures it.
        const HGDIOBJ oldFont = ::SelectObject(m_dc, reinterpret_cast<HFONT>(::SendMessageW(item, WM_GETFONT, 0, 0)));
        const std::wstring caption = WindowText(item);
        ::GetTextExtentPoint32W(m_dc, caption.c_str(), static_cast<int>(caption.size()), &m_text);
        ::SelectObject(m_dc, oldFont);
    }
    // The original bitmap is selected back before the bitmap is deleted, because a bitmap still
    // selected into a DC is not deleted.
    ~CDrawnLink()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    COLORREF At(int x, int y) const { return ::GetPixel(m_dc, x, y); }
    const RECT& Rect() const { return m_rect; }
    SIZE Text() const { return m_text; }
    // How many pixels of the row (or column) between from and to differ from the face colour.
    int MarkedInRow(int y, int from, int to) const
    {
        int marked = 0;
        // Counts over the half-open range [from, to). Any pixel whose colour is not COLOR_BTNFACE
        // counts, including CLR_INVALID for a point outside the bitmap.
        for (int x = from; x < to; ++x)
            marked += At(x, y) != ::GetSysColor(COLOR_BTNFACE) ? 1 : 0;
        return marked;
    }
    int MarkedInColumn(int x, int from, int to) const
    {
        int marked = 0;
        for (int y = from; y < to; ++y)
            marked += At(x, y) != ::GetSysColor(COLOR_BTNFACE) ? 1 : 0;
        return marked;
    }

private:
    RECT m_rect = {};
    SIZE m_text = {};
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    // The object the DC held before m_bitmap was selected, kept for the destructor.
    HGDIOBJ m_old = nullptr;
};

// Draws the home link focused and unfocused. The expected frame is the centred caption grown by
// two pixels on each side. For example, a 100x20 button and a 60x13 caption give left (41/2)-2 =
// 18, top (8/2)-2 = 2, right 18+64 = 82 (exclusive) and bottom 2+17 = 19.
TEST(AboutDlgTest, AFocusedLinkHasADottedFrameTwoPixelsOutsideItsBlueCaption)
{
    CAboutDlg dialog;
    RunScripted(dialog, [&](CDialog& shown) {
        for (UINT state : {UINT(ODS_FOCUS), UINT(0)}) {
            SCOPED_TRACE(state);
            const CDrawnLink link(shown, IDC_ABOUT_HOME_LINK, state);
            const RECT& r = link.Rect();
            const SIZE text = link.Text();
            // The frame's width must be positive and fit the button, or the coordinates below
            // would fall outside the bitmap.
            ASSERT_GT(text.cx + 4, 0);
            ASSERT_LE(text.cx + 4, r.right) << "the caption fits in the button";
            const int left = (r.right - text.cx + 1) / 2 - 2;
            const int top = (r.bottom - text.cy + 1) / 2 - 2;
            const int right = left + text.cx + 4;  // exclusive
            const int bottom = top + text.cy + 4;

            // The caption is blue, and only blue and face colour are drawn inside the frame.
            bool blue = false;
            for (int y = top + 2; y < bottom - 2; ++y) {
                for (int x = left + 2; x < right - 2; ++x)
                    blue = blue || link.At(x, y) == RGB(0, 0, 255);
            }
            EXPECT_TRUE(blue);

            // The frame's dots lie on its four edges, with nothing drawn just outside them.
            const bool focused = state == ODS_FOCUS;
            // The rows and columns just outside the frame are checked only when they lie inside
            // the bitmap.
            const bool fits = top >= 1 && bottom < r.bottom && left >= 1 && right < r.right;
            // A dotted frame marks about every other pixel, so its top row must mark more than a
            // quarter of the caption's width. The side columns need only one pixel. Unfocused,
            // none may be marked.
            EXPECT_EQ(focused, link.MarkedInRow(top, left, right) > text.cx / 4);
            EXPECT_EQ(focused, link.MarkedInColumn(left, top, bottom) > 0);
            EXPECT_EQ(focused, link.MarkedInColumn(right - 1, top, bottom) > 0);
            if (fits) {
                EXPECT_EQ(0, link.MarkedInRow(top - 1, 0, r.right));
                EXPECT_EQ(0, link.MarkedInRow(bottom, 0, r.right));
                EXPECT_EQ(0, link.MarkedInColumn(left - 1, 0, r.bottom));
                EXPECT_EQ(0, link.MarkedInColumn(right, 0, r.bottom));
            }
        }
    });
}

// Checks LongPathOrAsGiven directly, without a dialog: a short path becomes the long one, and a
// path that cannot be converted comes back unchanged.
TEST(AboutDlgTest, APathIsShownInItsLongFormWhenItHasOne)
{
    // A folder with a long name, reached through its short (8.3) name.
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    wchar_t tempLong[MAX_PATH] = L"";
    ::GetLongPathNameW(temp, tempLong, MAX_PATH);
    // The process id in the folder name keeps concurrent runs apart. The blanks make the name not
    // a valid 8.3 name, so the volume can give it a separate short name.
    const std::wstring folder = std::wstring(tempLong) + Format(L"Tolvaren about box %lu", ::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    wchar_t shortPath[MAX_PATH] = L"";
    const DWORD shortLength = ::GetShortPathNameW(folder.c_str(), shortPath, MAX_PATH);
    EXPECT_GT(shortLength, 0u);
    // This fails where the volume makes no short names, since then both forms would be the same.
    EXPECT_NE(folder, shortPath) << "the system gave the folder no short name";
    struct Case {
        std::wstring path;
        std::wstring shown;
    };
    const std::wstring missing = folder + L"\\missing\\program.exe";
    // A path longer than MAX_PATH, which the conversion cannot handle, so it must come back as
    // given.
    const std::wstring tooLong = L"C:\\" + std::wstring(300, L'a') + L".exe";
    const Case cases[] = {
        {shortPath, folder},
        {folder, folder},
        {missing, missing},  // cannot be converted: as given
        {tooLong, tooLong},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        EXPECT_EQ(c.shown, LongPathOrAsGiven(c.path));
    }
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace
