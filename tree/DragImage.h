// CDragImage: the image that follows the cursor during a drag of registry items,
// over the whole screen. One drag at a time exists, so its state is process-wide and
// every operation is static; the tree and the value list share it. UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/Handles.h"

// The desktop window, taken before the application starts; the drag image is
// locked to it so that it moves over every window.
extern HWND g_hWndDesktop;

class CDragImage {
public:
    CDragImage() = default;
    virtual ~CDragImage() = default;

    // The last left-button-down point of a view, in its client coordinates.
    static void SetHotSpot(POINT point);
    // Takes over the image list (the object is emptied; an empty one starts
    // nothing) and starts its image 0 so that the cursor keeps the offset it had
    // from point, the image's top-left corner, when the button went down.
    static void BeginDrag(CImageListHandle* imageList, POINT point);
    // The image of a tree item as its control shows it, its icon and label, for a
    // control whose own drag image holds no picture (Wine's tree control makes an
    // empty one). Its top-left corner is the icon's.
    static CImageListHandle DrawTreeItem(HWND tree, HTREEITEM item);
    static void DragEnter(HWND window, POINT point);
    static void DragMove(HWND window, POINT point);
    static void DragLeave();
    // Hides the image and destroys its image list.
    static void EndDrag();

    static HIMAGELIST s_hImageList;
    static POINT s_ptHotSpot;
};
