/*
 * Loads a bitmap strip of overlay images, with magenta as the transparent colour, and makes its
 * first three images overlays 1 to 3 of another image list. Attach records the target and first
 * tries to append the whole strip in one masked add, then marks the first three new images. If
 * that fails, it takes each image from the list the constructor built, turns it into an icon,
 * appends the icon to the target and marks it. AddOverlay does nothing until Attach has set a
 * target.
 */
#include "tree/OverlayImage.h"

#include "framework/App.h"
#include "res/resource.h"

namespace {

constexpr COLORREF kTransparent = RGB(255, 0, 255);
constexpr int kOverlayGrow = 2;

}  // namespace

HIMAGELIST LoadMaskedImageList(UINT bitmapId, int width, int grow)
{
    CGdiBitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!bitmap)
        return nullptr;
    BITMAP info = {};
    ::GetObjectW(bitmap.Get(), sizeof(info), &info);
    if (width <= 0 || info.bmWidth < width)
        return nullptr;
    // The initial size is the number of whole images in the strip: a 48-pixel strip at width 16
    // gives 3.
    HIMAGELIST list = ImageList_Create(width, info.bmHeight, ILC_COLOR24 | ILC_MASK, info.bmWidth / width, grow);
    if (list == nullptr)
        return nullptr;
    // On failure the list is destroyed here, so the caller gets null and never a half-built list.
    if (ImageList_AddMasked(list, bitmap.Get(), kTransparent) < 0) {
        ImageList_Destroy(list);
        return nullptr;
    }
    return list;
}

COverlayImage::COverlayImage() : m_imageList(LoadMaskedImageList(IDB_TREE_OVERLAYS, 16, kOverlayGrow)) {}

COverlayImage::~COverlayImage() = default;

void COverlayImage::Attach(HIMAGELIST target)
{
    m_pTarget = target;
    // The three go in at once straight from the strip's bitmap: through an icon each
    // they cost several times as much at every start. The same pixels either way.
    const int first = target != nullptr ? ImageList_GetImageCount(target) : -1;
    CGdiBitmap strip(static_cast<HBITMAP>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_TREE_OVERLAYS),
                                                       IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (first >= 0 && strip && ImageList_AddMasked(target, strip.Get(), kTransparent) >= 0 &&
        ImageList_GetImageCount(target) >= first + 3) {
        // Strip image 0 becomes overlay 1.
        for (int n = 1; n <= 3; ++n)
            ImageList_SetOverlayImage(target, first + n - 1, n);
        return;
    }
    SetOverlay(1);
    SetOverlay(2);
    SetOverlay(3);
}

void COverlayImage::SetOverlay(int n)
{
    if (n >= 1 && n <= 4)
        CopyOverlay(m_imageList.Get(), n - 1, n);
}

void COverlayImage::CopyOverlay(HIMAGELIST list, int i, int n)
{
    if (list == nullptr || i < 0 || i >= ImageList_GetImageCount(list))
        return;
    // The icon is destroyed right after it is added.
    HICON icon = ImageList_GetIcon(list, i, ILD_NORMAL);
    if (icon == nullptr)
        return;
    AddOverlay(icon, n);
    ::DestroyIcon(icon);
}

void COverlayImage::AddOverlay(HICON icon, int n)
{
    if (m_pTarget == nullptr)
        return;
    // Index -1 appends the icon as a new image.
    const int index = ImageList_ReplaceIcon(m_pTarget, -1, icon);
    if (index >= 0)
        ImageList_SetOverlayImage(m_pTarget, index, n);
}
