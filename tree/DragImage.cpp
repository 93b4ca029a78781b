#include "tree/DragImage.h"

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
    s_hImageList = imageList->Release();
    ImageList_BeginDrag(s_hImageList, 0, s_ptHotSpot.x - point.x, s_ptHotSpot.y - point.y);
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
    if (s_hImageList != nullptr) {
        ImageList_Destroy(s_hImageList);
        s_hImageList = nullptr;
    }
}
