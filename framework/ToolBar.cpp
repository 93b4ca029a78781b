/*
 * Wraps the common toolbar and rebar controls as control bars. LoadToolBar parses the toolbar
 * resource into an image size and a list of command ids. It cuts the bitmap of the same id into a
 * normal and a greyed image list, then adds one button per id, numbering the images of
 * non-separators in order. Idle passes run each button through CToolCmdUI so the handlers set its
 * enabled and checked state. Tooltips and fly-by status texts are found from the button's command
 * id. A rebar holds bars as bands and asks the frame for a new layout when its own height changes.
 */
#include "framework/ToolBar.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/StrUtil.h"

namespace {

// The n-th 16- or 32-bit field of the data, read without assuming its alignment.
template <typename T>
T FieldAt(const void* data, size_t index)
{
    T value;
    memcpy(&value, static_cast<const BYTE*>(data) + index * sizeof(T), sizeof(T));
    return value;
}

}  // namespace

BOOL ParseToolBarResource(const void* data, DWORD size, CToolBarLayout& layout)
{
    if (data == nullptr)
        return FALSE;
    // windres: three DWORDs, then one DWORD per item, and nothing after them.
    if (size >= 3 * sizeof(DWORD)) {
        // The DWORD form is tried first. For a WORD resource the first DWORD joins the version 1
        // with the width, e.g. 1 + 16 * 65536 = 1048577 for width 16, which fails the 0xFFFF test
        // and falls through to the WORD form.
        const DWORD width = FieldAt<DWORD>(data, 0);
        const DWORD height = FieldAt<DWORD>(data, 1);
        const DWORD count = FieldAt<DWORD>(data, 2);
        if (width > 0 && width <= 0xFFFF && height > 0 && height <= 0xFFFF &&
            size == (3 + static_cast<unsigned long long>(count)) * sizeof(DWORD)) {
            layout.image = {static_cast<LONG>(width), static_cast<LONG>(height)};
            layout.ids.clear();
            for (DWORD i = 0; i < count; ++i)
                layout.ids.push_back(FieldAt<DWORD>(data, 3 + i));
            return TRUE;
        }
    }
    // WORD form: version 1, image width, image height, item count, then one WORD per item.
    if (size < 4 * sizeof(WORD) || FieldAt<WORD>(data, 0) != 1)
        return FALSE;
    const WORD count = FieldAt<WORD>(data, 3);
    // Bytes past the ids are allowed here, unlike the DWORD form.
    if (size < (4 + static_cast<DWORD>(count)) * sizeof(WORD))
        return FALSE;
    layout.image = {FieldAt<WORD>(data, 1), FieldAt<WORD>(data, 2)};
    layout.ids.clear();
    for (WORD i = 0; i < count; ++i)
        layout.ids.push_back(FieldAt<WORD>(data, 4 + i));
    return TRUE;
}

namespace {

// An update of one toolbar button: the handlers' calls change the button's state.
class CToolCmdUI final : public CCmdUI {
public:
    explicit CToolCmdUI(HWND bar) : m_hWndBar(bar) {}

    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        ChangeState(TBSTATE_ENABLED, on ? TBSTATE_ENABLED : 0);
    }
    // 1 shows the button pressed, 2 undetermined, 0 neither.
    void SetCheck(int check) override
    {
        // Both bits are in the mask, so going from checked to undetermined also clears the checked
        // bit; any value besides 1 and 2 clears both.
        BYTE state = check == 1 ? TBSTATE_CHECKED : check == 2 ? TBSTATE_INDETERMINATE : 0;
        ChangeState(TBSTATE_CHECKED | TBSTATE_INDETERMINATE, state);
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    void SetText(const wchar_t*) override {}  // the buttons show images only

private:
    // Writes the state only when it changes, so an idle pass repaints nothing needlessly.
    void ChangeState(BYTE mask, BYTE value)
    {
        LRESULT current = ::SendMessageW(m_hWndBar, TB_GETSTATE, m_nID, 0);
        // TB_GETSTATE gives -1 when no button has this id.
        if (current == -1)
            return;
        // Only the masked bits change. Example: enabled and checked, SetCheck(0) leaves enabled
        // only, which differs, so the new state is written.
        BYTE state = static_cast<BYTE>((current & ~mask) | value);
        if (state != static_cast<BYTE>(current))
            ::SendMessageW(m_hWndBar, TB_SETSTATE, m_nID, MAKELPARAM(state, 0));
    }

    HWND m_hWndBar;
};

}  // namespace

// ---- CToolBar ---------------------------------------------------------------

CToolBar::~CToolBar()
{
    // The control may already be gone with its parent, leaving a stale handle; IsWindow guards
    // DestroyWindow.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

BOOL CToolBar::Create(HWND parent, DWORD toolbarStyle, DWORD style, DWORD barStyle, UINT id)
{
    PrepareCreate(parent, barStyle);
    // The frame's layout or the rebar places the bar: the control must not place itself.
    style |= toolbarStyle | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN;
    if (!CreateEx(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 0, 0, parent,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    // The control needs the TBBUTTON size before any button is added, so Create must precede
    // LoadToolBar and SetButtons.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    // Clicks and notifications go to the owner, not to a rebar the bar may move into.
    SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(parent));
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT resourceId)
{
    HINSTANCE instance = AfxGetResourceHandle();
    // The same id names both the toolbar resource and, below, its bitmap strip.
    HRSRC resource = ::FindResourceW(instance, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(kToolBarResourceType));
    HGLOBAL loaded = resource != nullptr ? ::LoadResource(instance, resource) : nullptr;
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    CToolBarLayout layout;
    if (data == nullptr || !ParseToolBarResource(data, ::SizeofResource(instance, resource), layout))
        return FALSE;
    CGdiBitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!bitmap || !SetBitmap(bitmap.Get(), layout.image))
        return FALSE;
    return SetButtons(layout.ids.data(), static_cast<int>(layout.ids.size()));
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    // Buttons are deleted from the last one back, so each index stays valid while the earlier ones
    // remain.
    for (int index = GetCount(); index-- > 0;)
        SendMessage(TB_DELETEBUTTON, index);
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button = {};
        button.iString = -1;
        // Separators take no image, so images count buttons only: ids 10, ID_SEPARATOR, 11 give
        // images 0 and 1. An iString of -1 gives each item no text.
        if (ids[i] == ID_SEPARATOR) {
            button.fsStyle = BTNS_SEP;
        } else {
            button.iBitmap = image++;
            button.idCommand = static_cast<int>(ids[i]);
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON;
        }
        buttons.push_back(button);
    }
    // With no ids the bar is simply left empty.
    if (buttons.empty())
        return TRUE;
    return static_cast<BOOL>(SendMessage(TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())));
}

namespace {

// Magenta, the transparent colour of the strips, as a 32-bit pixel (0x00RRGGBB).
constexpr DWORD kTransparentPixel = 0xFF00FF;

// A greyed form of a strip of images: each pixel becomes a grey of its own
// brightness, faded towards white, so a disabled button still shows its picture
// (the control's own disabled drawing keeps only each image's outline, which makes
// every square picture the same grey square). The transparent magenta stays as it is.
CGdiBitmap MakeGreyedBitmap(HBITMAP source)
{
    BITMAP info = {};
    if (::GetObjectW(source, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return CGdiBitmap();
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = info.bmWidth;
    // Rows are requested top-down, so the pixel array is in the same order as the new section's
    // bits.
    format.bmiHeader.biHeight = -info.bmHeight;  // top-down rows
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    const size_t count = static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight);
    std::vector<DWORD> pixels(count);
    HDC screen = ::GetDC(nullptr);
    // GetDIBits converts the source, whatever its depth, into the 32-bit format; fewer rows than
    // the height counts as failure.
    const int rows = ::GetDIBits(screen, source, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &format,
                                 DIB_RGB_COLORS);
    void* bits = nullptr;
    CGdiBitmap greyed(rows == info.bmHeight
                          ? ::CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0)
                          : nullptr);
    ::ReleaseDC(nullptr, screen);
    if (!greyed || bits == nullptr)
        return CGdiBitmap();
    for (DWORD& pixel : pixels) {
        // Only the colour bits are compared; the top byte is ignored.
        if ((pixel & 0xFFFFFF) == kTransparentPixel)
            continue;
        const DWORD red = (pixel >> 16) & 0xFF;
        const DWORD green = (pixel >> 8) & 0xFF;
        const DWORD blue = pixel & 0xFF;
        // Example: black becomes grey 255 - 255 * 55 / 100 = 115; pure red gives brightness 76 and
        // grey 255 - 179 * 55 / 100 = 157; white stays 255.
        const DWORD brightness = (red * 30 + green * 59 + blue * 11) / 100;
        const DWORD grey = 255 - (255 - brightness) * 55 / 100;
        pixel = (grey << 16) | (grey << 8) | grey;
    }
    // The converted pixels fill the section, which shares the source's size and format.
    memcpy(bits, pixels.data(), count * sizeof(DWORD));
    return greyed;
}

}  // namespace

BOOL CToolBar::SetBitmap(HBITMAP bitmap, SIZE image)
{
    BITMAP info = {};
    if (image.cx <= 0 || image.cy <= 0 || ::GetObjectW(bitmap, sizeof(info), &info) == 0)
        return FALSE;
    // Adding with a mask colour blackens those pixels of the source: work on a copy.
    CGdiBitmap copy(static_cast<HBITMAP>(::CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    // Example: a strip 160 pixels wide with 16-pixel images starts the list with 10 slots; a strip
    // narrower than one image still gets 1.
    int count = std::max(1, static_cast<int>(info.bmWidth / image.cx));
    CImageListHandle images(ImageList_Create(image.cx, image.cy, ILC_COLOR24 | ILC_MASK, count, 0));
    // Magenta pixels of the copy become the list's transparent parts.
    if (!copy || !images || ImageList_AddMasked(images.Get(), copy.Get(), RGB(255, 0, 255)) < 0)
        return FALSE;
    CGdiBitmap greyed = MakeGreyedBitmap(bitmap);
    // Without a greyed strip, or when adding it fails, the disabled list stays null.
    CImageListHandle disabled(greyed ? ImageList_Create(image.cx, image.cy, ILC_COLOR24 | ILC_MASK, count, 0)
                                     : nullptr);
    if (disabled && ImageList_AddMasked(disabled.Get(), greyed.Get(), RGB(255, 0, 255)) < 0)
        disabled.Reset(nullptr);
    // The image size is set before the list, so the control measures buttons for these images.
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.Get()));
    // Without a list of its own the control draws disabled buttons from the outlines.
    SendMessage(TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled.Get()));
    // The previous lists are released only now that the bar no longer uses them.
    m_images = std::move(images);
    m_disabledImages = std::move(disabled);
    return TRUE;
}

int CToolBar::GetCount() const
{
    return static_cast<int>(SendMessage(TB_BUTTONCOUNT));
}

UINT CToolBar::GetItemID(int index) const
{
    TBBUTTON button = {};
    if (!SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)))
        return 0;
    return static_cast<UINT>(button.idCommand);
}

int CToolBar::CommandToIndex(UINT id) const
{
    return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, id));
}

BOOL CToolBar::GetItemRect(int index, RECT* rect) const
{
    return static_cast<BOOL>(SendMessage(TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(rect)));
}

SIZE CToolBar::GetButtonSize() const
{
    DWORD size = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE));
    // The control packs the width in the low word and the height in the high word.
    return {LOWORD(size), HIWORD(size)};
}

BOOL CToolBar::SetButtonSize(SIZE size)
{
    return static_cast<BOOL>(SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy)));
}

BOOL CToolBar::GetButtonInfo(int index, UINT& id, BYTE& style, int& imageOrWidth) const
{
    TBBUTTON button = {};
    if (!SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)))
        return FALSE;
    id = static_cast<UINT>(button.idCommand);
    style = button.fsStyle;
    imageOrWidth = button.iBitmap;
    return TRUE;
}

BOOL CToolBar::SetButtonInfo(int index, UINT id, BYTE style, int imageOrWidth)
{
    TBBUTTON button = {};
    if (!SendMessage(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)))
        return FALSE;
    // An unchanged item is left as it is, sparing the control a new layout.
    if (static_cast<UINT>(button.idCommand) == id && button.fsStyle == style && button.iBitmap == imageOrWidth)
        return TRUE;
    // A separator keeps its width where a button keeps its image: the item is
    // replaced as a whole, which the control lays out afresh.
    button.idCommand = static_cast<int>(id);
    button.fsStyle = style;
    button.iBitmap = imageOrWidth;
    button.iString = -1;
    // The item is reinserted at its old index, so its place on the bar does not change.
    if (!SendMessage(TB_DELETEBUTTON, index))
        return FALSE;
    return static_cast<BOOL>(SendMessage(TB_INSERTBUTTONW, index, reinterpret_cast<LPARAM>(&button)));
}

int CToolBar::GetItemsWidth() const
{
    int width = 0;
    const int count = GetCount();
    // Separators count too; items whose rectangle cannot be read are skipped. CReBar::AddBar uses
    // the sum as a band's ideal width.
    for (int index = 0; index < count; ++index) {
        RECT rect;
        if (GetItemRect(index, &rect))
            width += rect.right - rect.left;
    }
    return width;
}

int CToolBar::CalcHeight(int)
{
    SIZE size = {};
    // TB_GETMAXSIZE gives the extent of all items; an empty bar, a failure or a zero height falls
    // back to one button's height. The width argument is not used.
    if (GetCount() > 0 && SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size)) && size.cy > 0)
        return size.cy;
    return GetButtonSize().cy;
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (target == nullptr)
        return;
    CToolCmdUI state(m_hWnd);
    const int count = GetCount();
    for (int index = 0; index < count; ++index) {
        UINT id = 0;
        BYTE style = 0;
        int image = 0;
        // Separators and items with id 0 have no command to update.
        if (!GetButtonInfo(index, id, style, image) || (style & BTNS_SEP) != 0 || id == 0)
            continue;
        // One CToolCmdUI serves every button; its id, index and item count are set afresh before
        // each DoUpdate.
        state.m_nID = id;
        state.m_nIndex = static_cast<UINT>(index);
        state.m_nIndexMax = static_cast<UINT>(count);
        state.DoUpdate(target, disableIfNoHandler);
    }
}

std::wstring CToolBar::GetTipText(UINT id) const
{
    std::wstring text = LoadStr(id);
    size_t lineBreak = text.find(L'\n');
    // The text after the first line break is the tip: "Open a file\nOpen" gives "Open". A string
    // with no break, or no string, gives no tip.
    return lineBreak == std::wstring::npos ? std::wstring() : text.substr(lineBreak + 1);
}

BOOL CToolBar::OnToolTipText(NMHDR* header)
{
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    UINT_PTR id = header->idFrom;
    // With TTF_IDISHWND, idFrom is a window handle, and the control's id stands for the command.
    if ((info->uFlags & TTF_IDISHWND) != 0)
        id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    // The member keeps the text alive after the handler returns, since lpszText points into it.
    // Without CBRS_TOOLTIPS the tip is empty.
    m_strTip = (m_dwBarStyle & CBRS_TOOLTIPS) != 0 ? GetTipText(static_cast<UINT>(id)) : std::wstring();
    // A null hinst makes the tooltip take lpszText as a text pointer rather than a resource id.
    info->hinst = nullptr;
    info->szText[0] = L'\0';
    info->lpszText = m_strTip.data();
    return TRUE;
}

UINT CToolBar::HitTestCommand(POINT point) const
{
    // TB_HITTEST gives a negative index off the buttons or on a separator; separators found by
    // index are also filtered below.
    int index = static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
    UINT id = 0;
    BYTE style = 0;
    int image = 0;
    if (index < 0 || !GetButtonInfo(index, id, style, image) || (style & BTNS_SEP) != 0)
        return 0;
    return id;
}

void CToolBar::UpdateFlyBy(UINT id)
{
    // Only a change of button acts, so moving within one button sends nothing. Without an owner
    // there is no one to show the text.
    if (id == m_nFlyById || m_hWndOwner == nullptr)
        return;
    m_nFlyById = id;
    if (id != 0) {
        // Hearing when the pointer leaves the bar brings the idle text back.
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
    }
    ::SendMessageW(m_hWndOwner, WM_SETMESSAGESTRING, id != 0 ? id : AFX_IDS_IDLEMESSAGE, 0);
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY: {
        // The bar's own tooltip asks the bar for a button's text.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Only notifications from the bar's own tooltip control are answered here; others go on to
        // the base class.
        if (header->code == TTN_GETDISPINFOW &&
            header->hwndFrom == reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS)) && OnToolTipText(header))
            return 0;
        break;
    }
    case WM_MOUSEMOVE: {
        // The control handles the move first; the fly-by text follows.
        LRESULT result = Default();
        if ((m_dwBarStyle & CBRS_FLYBY) != 0)
            UpdateFlyBy(HitTestCommand({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}));
        return result;
    }
    case WM_MOUSELEAVE: {
        LRESULT result = Default();
        if ((m_dwBarStyle & CBRS_FLYBY) != 0)
            UpdateFlyBy(0);
        return result;
    }
    default:
        break;
    }
    return CControlBar::WindowProc(message, wParam, lParam);
}

// ---- CReBar -----------------------------------------------------------------

BOOL CReBar::Create(HWND parent, DWORD rebarStyle, DWORD style, DWORD barStyle, UINT id)
{
    PrepareCreate(parent, barStyle);
    // The control fits its height to its bands but leaves its place to the frame.
    style |= rebarStyle | CCS_NODIVIDER | CCS_NOPARENTALIGN;
    if (!CreateEx(0, REBARCLASSNAMEW, nullptr, style, 0, 0, 0, 0, parent,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    REBARINFO info = {sizeof(info)};
    // The bar info is sent with no fields set, so the rebar has no image list.
    SendMessage(RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info));
    return TRUE;
}

BOOL CReBar::AddBar(CWnd* bar, DWORD bandStyle, const wchar_t* text)
{
    if (bar == nullptr || bar->m_hWnd == nullptr)
        return FALSE;
    RECT rect = {};
    ::GetWindowRect(bar->m_hWnd, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (auto* toolBar = dynamic_cast<CToolBar*>(bar))
        width = toolBar->GetItemsWidth();
    if (auto* controlBar = dynamic_cast<CControlBar*>(bar))
        height = controlBar->CalcHeight(width);

    REBARBANDINFOW info = {sizeof(info)};
    info.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE | (text != nullptr ? RBBIM_TEXT : 0);
    info.fStyle = bandStyle;
    info.hwndChild = bar->m_hWnd;
    // Minimum and current height match, so the band never shrinks below what the bar asked for;
    // the band is appended at the end (-1).
    info.cyMinChild = static_cast<UINT>(height);
    info.cyChild = static_cast<UINT>(height);
    info.cxIdeal = static_cast<UINT>(width);
    info.lpText = const_cast<wchar_t*>(text);
    return static_cast<BOOL>(SendMessage(RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&info)));
}

int CReBar::GetBandCount() const
{
    return static_cast<int>(SendMessage(RB_GETBANDCOUNT));
}

BOOL CReBar::GetBandInfo(int index, REBARBANDINFOW& info) const
{
    info.cbSize = sizeof(info);
    return static_cast<BOOL>(SendMessage(RB_GETBANDINFOW, index, reinterpret_cast<LPARAM>(&info)));
}

BOOL CReBar::SetBandInfo(int index, const REBARBANDINFOW& info)
{
    // Working on a copy sets cbSize without touching the caller's constant structure.
    REBARBANDINFOW copy = info;
    copy.cbSize = sizeof(copy);
    return static_cast<BOOL>(SendMessage(RB_SETBANDINFOW, index, reinterpret_cast<LPARAM>(&copy)));
}

BOOL CReBar::DeleteBand(int index)
{
    return static_cast<BOOL>(SendMessage(RB_DELETEBAND, index));
}

int CReBar::IdToIndex(UINT id) const
{
    return static_cast<int>(SendMessage(RB_IDTOINDEX, id));
}

BOOL CReBar::ShowBand(int index, BOOL show)
{
    return static_cast<BOOL>(SendMessage(RB_SHOWBAND, index, show));
}

BOOL CReBar::GetBandRect(int index, RECT* rect) const
{
    return static_cast<BOOL>(SendMessage(RB_GETRECT, index, reinterpret_cast<LPARAM>(rect)));
}

int CReBar::CalcHeight(int width)
{
    RECT rect = {};
    ::GetWindowRect(m_hWnd, &rect);
    // Resizing only when the width differs avoids a needless band layout. m_bSizing keeps the
    // WM_SIZE this causes from requesting another frame layout during the frame's own pass.
    if (rect.right - rect.left != width) {
        // The rebar lays its bands out for its own width and then fits its height.
        m_bSizing = true;
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, rect.bottom - rect.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_bSizing = false;
        ::GetWindowRect(m_hWnd, &rect);
    }
    // The remembered height is what WindowProc compares a later WM_SIZE against.
    m_nHeight = rect.bottom - rect.top;
    return m_nHeight;
}

LRESULT CReBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        // The rebar lays out its bands first; the new height in the size message is read after
        // that.
        LRESULT result = Default();
        // The rebar changed its own height (a band shown, hidden or moved to
        // another row): the frame gives the room to or takes it from the client.
        int height = HIWORD(lParam);
        if (!m_bSizing && height != m_nHeight) {
            m_nHeight = height;
            RequestLayout();
        }
        return result;
    }
    return CControlBar::WindowProc(message, wParam, lParam);
}
