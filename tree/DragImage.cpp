/*
 * The picture that follows the cursor during a drag, kept in static state so that only one drag
 * exists at a time. A view records its button-down point with SetHotSpot, then BeginDrag takes
 * ownership of an image list and starts it. DragEnter and DragMove convert client points to screen
 * points against the desktop window, and EndDrag hides the image and destroys the list.
 * DrawTreeItem paints a tree item's icon and label into a fresh image list for BeginDrag.
 */
#include "tree/DragImage.h"

#include <cwchar>

HWND g_hWndDesktop = GetDesktopWindow();

HIMAGELIST CDragImage::s_hImageList = nullptr;
POINT CDragImage::s_ptHotSpot = {0, 0};

namespace {

POINT ToScreen(HWND window, POINT point)
{
    ClientToScreen(window, &point);
    return point;
}

}  // namespace

void CDragImage::SetHotSpot(POINT point) { s_ptHotSpot = point; }

void CDragImage::BeginDrag(CImageListHandle* imageList, POINT point)
{
    if (imageList == nullptr || !*imageList)
        return;
    if (s_hImageList != nullptr)
        EndDrag();  // a drag that never ended must not leak its image list
    // Release empties the caller's handle, so s_hImageList owns the list until EndDrag destroys
    // it.
    s_hImageList = imageList->Release();
    // The hot spot is given relative to the image: with hot spot (30,12) and point (20,5), the
    // cursor stays 10 right of and 7 below the image's top-left corner.
    ImageList_BeginDrag(s_hImageList, 0, s_ptHotSpot.x - point.x, s_ptHotSpot.y - point.y);
}

CImageListHandle CDragImage::DrawTreeItem(HWND tree, HTREEITEM item)
{
    wchar_t text[MAX_PATH] = {};
    TVITEMW info = {};
    info.mask = TVIF_IMAGE | TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = MAX_PATH;
    // An unreadable item yields an empty handle, which BeginDrag ignores.
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)))
        return CImageListHandle();
    const auto icons = reinterpret_cast<HIMAGELIST>(SendMessageW(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    int iconWidth = 0, iconHeight = 0;
    if (icons != nullptr)
        ImageList_GetIconSize(icons, &iconWidth, &iconHeight);

    const auto font = reinterpret_cast<HFONT>(SendMessageW(tree, WM_GETFONT, 0, 0));
    const int length = static_cast<int>(wcslen(text));
    HDC screen = GetDC(tree);
    if (screen == nullptr)
        return CImageListHandle();
    CMemoryDC memory(CreateCompatibleDC(screen));
    // The font is selected before measuring so the extent matches the control's label.
    const HGDIOBJ oldFont = SelectObject(memory.Get(), font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE label = {};
    GetTextExtentPoint32W(memory.Get(), text, length, &label);
    // The label sits where the control puts it: a small gap after the icon, padded.
    const int textLeft = iconWidth + 3;
    const int width = textLeft + label.cx + 4;
    // Example: icon 16×16 and label 60×15 give textLeft 19, width 83 and height max(17,16) = 17.
    const int height = label.cy + 2 > iconHeight ? label.cy + 2 : iconHeight;
    CGdiBitmap bitmap(CreateCompatibleBitmap(screen, width, height));
    ReleaseDC(tree, screen);
    if (!memory || !bitmap)
        return CImageListHandle();

    const HGDIOBJ oldBitmap = SelectObject(memory.Get(), bitmap.Get());
    RECT all = {0, 0, width, height};
    FillRect(memory.Get(), &all, GetSysColorBrush(COLOR_WINDOW));
    if (icons != nullptr)
        ImageList_Draw(icons, info.iImage, memory.Get(), 0, (height - iconHeight) / 2, ILD_NORMAL);
    SetBkMode(memory.Get(), TRANSPARENT);
    SetTextColor(memory.Get(), GetSysColor(COLOR_WINDOWTEXT));
    RECT labelRect = {textLeft, 0, width, height};
    DrawTextW(memory.Get(), text, length, &labelRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    // Both objects are put back before ImageList_Add, because a bitmap still selected into a
    // device context cannot be added.
    SelectObject(memory.Get(), oldFont);
    SelectObject(memory.Get(), oldBitmap);

    CImageListHandle image(ImageList_Create(width, height, ILC_COLOR24, 1, 0));
    if (!image || ImageList_Add(image.Get(), bitmap.Get(), nullptr) < 0)
        return CImageListHandle();
    return image;
}

void CDragImage::DragEnter(HWND window, POINT point)
{
    const POINT screen = ToScreen(window, point);
    ImageList_DragEnter(g_hWndDesktop, screen.x, screen.y);
}

void CDragImage::DragMove(HWND window, POINT point)
{
    const POINT screen = ToScreen(window, point);
    ImageList_DragMove(screen.x, screen.y);
}

void CDragImage::DragLeave() { ImageList_DragLeave(g_hWndDesktop); }

void CDragImage::EndDrag()
{
    DragLeave();
    ImageList_EndDrag();
    // The null check makes a repeated EndDrag harmless to the list.
    if (s_hImageList != nullptr) {
        ImageList_Destroy(s_hImageList);
        s_hImageList = nullptr;
    }
}
