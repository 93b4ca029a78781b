// COverlayImage: copies the overlay icons of a bitmap strip into another image list
// and makes them that list's overlays 1 to 3 (image i of the strip is overlay i + 1).
// The target keeps what was copied; this object may go once it has done its work.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/Handles.h"

class COverlayImage {
public:
    // Loads the overlay strip: bitmap IDB_TREE_OVERLAYS, 16 pixels wide images.
    COverlayImage();
    virtual ~COverlayImage();
    COverlayImage(const COverlayImage&) = delete;
    COverlayImage& operator=(const COverlayImage&) = delete;

    // Sets the target and copies overlays 1 to 3 into it.
    void Attach(HIMAGELIST target);
    // Overlay n (1 to 4) from strip image n - 1; other numbers do nothing.
    void SetOverlay(int n);
    // Image i of list, as an icon, becomes overlay n of the target.
    void CopyOverlay(HIMAGELIST list, int i, int n);
    // Appends the icon to the target and makes it overlay n.
    void AddOverlay(HICON icon, int n);

    CImageListHandle m_imageList;
    HIMAGELIST m_pTarget = nullptr;
};

// An image list from a bitmap strip of images width pixels wide, magenta transparent,
// in 24-bit colour with a mask; null when the bitmap cannot be loaded.
HIMAGELIST LoadMaskedImageList(UINT bitmapId, int width, int grow);
