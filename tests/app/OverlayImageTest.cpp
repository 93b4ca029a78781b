// The key tree's overlays: attached from the strip's bitmap they draw the same pixels,
// over every key image, as each overlay copied through an icon does.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

#include "framework/Handles.h"
#include "res/resource.h"
#include "tree/OverlayImage.h"

namespace {

constexpr int kWidth = 16;
constexpr int kKeyImages = 8;

// The image with the overlay (0 for none) drawn over a light grey ground, as 32-bit pixels.
std::vector<DWORD> Drawn(HIMAGELIST list, int image, int overlay)
{
    int cx = 0;
    int cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    CMemoryDC dc(CreateCompatibleDC(screen));
    ReleaseDC(nullptr, screen);
    CGdiBitmap bitmap(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr)
        return {};
    const HGDIOBJ previous = SelectObject(dc.Get(), bitmap.Get());
    const RECT all = {0, 0, cx, cy};
    CGdiBrush ground(CreateSolidBrush(RGB(200, 200, 200)));
    FillRect(dc.Get(), &all, ground.Get());
    ImageList_Draw(list, image, dc.Get(), 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(overlay));
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + cx * cy);
    SelectObject(dc.Get(), previous);
    return pixels;
}

}  // namespace

TEST(OverlayImage, TheStripAttachedAtOnceDrawsAsTheOverlaysCopiedThroughIcons)
{
    CImageListHandle attached(LoadMaskedImageList(IDB_TREE_IMAGES, kWidth, 1));
    CImageListHandle copied(LoadMaskedImageList(IDB_TREE_IMAGES, kWidth, 1));
    ASSERT_TRUE(attached && copied);
    COverlayImage strip;
    strip.Attach(attached.Get());
    COverlayImage icons;
    icons.m_pTarget = copied.Get();
    for (int n = 1; n <= 3; ++n)
        icons.SetOverlay(n);

    ASSERT_EQ(kKeyImages + 3, ImageList_GetImageCount(attached.Get()));
    ASSERT_EQ(ImageList_GetImageCount(copied.Get()), ImageList_GetImageCount(attached.Get()));
    for (int image = 0; image < kKeyImages; ++image) {
        for (int overlay = 0; overlay <= 3; ++overlay) {
            SCOPED_TRACE(testing::Message() << "image " << image << ", overlay " << overlay);
            const std::vector<DWORD> expected = Drawn(copied.Get(), image, overlay);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(expected, Drawn(attached.Get(), image, overlay));
            // The overlay shows: the drawing differs from the bare image.
            if (overlay > 0) {
                EXPECT_NE(Drawn(copied.Get(), image, 0), expected);
            }
        }
    }
}
