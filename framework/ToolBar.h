// CToolBar over the common toolbar control: buttons from a list of command ids
// with a strip of images, tooltips and status prompts from each command's
// "prompt\ntip" string, button states refreshed at idle through the owner frame's
// update handlers. CReBar: a rebar whose bands hold bars (the toolbar, the address bar).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "framework/ControlBar.h"
#include "framework/Handles.h"
#include "framework/Ids.h"

// A toolbar resource (type RT_TOOLBAR, 241) lists the buttons of the bitmap
// resource of the same id, whose images lie side by side. Two layouts exist: WORD
// version (1), WORD image width, WORD image height, WORD count, then count WORD
// command ids (0 for a separator), as the resource compilers of the platform write
// it; and the same fields without the version, each a DWORD, as GNU windres writes
// its TOOLBAR statement. Both are read.
constexpr WORD kToolBarResourceType = 241;

struct CToolBarLayout {
    SIZE image = {0, 0};
    std::vector<UINT> ids;
};
// Reads a toolbar resource's bytes; FALSE when they hold neither layout.
BOOL ParseToolBarResource(const void* data, DWORD size, CToolBarLayout& layout);

class CToolBar : public CControlBar {
public:
    // The window goes before the images it draws.
    ~CToolBar() override;

    // Creates the toolbar as a child of parent, which becomes its owner: it gets the
    // buttons' commands and notifications and the fly-by status texts, also after the
    // bar is put into a rebar band. toolbarStyle: TBSTYLE_FLAT, TBSTYLE_TRANSPARENT...
    BOOL Create(HWND parent, DWORD toolbarStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE,
                DWORD barStyle = CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);

    // Buttons and images from the toolbar and bitmap resources of that id.
    BOOL LoadToolBar(UINT resourceId);
    // Replaces the buttons: one per id, ID_SEPARATOR for a separator. The n-th
    // button that is not a separator shows the n-th image.
    BOOL SetButtons(const UINT* ids, int count);
    // Takes the images from a strip of equal images side by side; the bitmap stays
    // the caller's. Magenta (255, 0, 255) is transparent.
    BOOL SetBitmap(HBITMAP bitmap, SIZE image);

    int GetCount() const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    // The item's rectangle in the bar's client coordinates.
    BOOL GetItemRect(int index, RECT* rect) const;
    SIZE GetButtonSize() const;
    BOOL SetButtonSize(SIZE size);
    // An item's id, style (BTNS_SEP...) and image, or for a separator its width.
    BOOL GetButtonInfo(int index, UINT& id, BYTE& style, int& imageOrWidth) const;
    BOOL SetButtonInfo(int index, UINT id, BYTE style, int imageOrWidth);
    // The sum of the widths of all items, separators included.
    int GetItemsWidth() const;

    int CalcHeight(int width) override;
    void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) override;

protected:
    // The tooltip of a command: its string's part after the first line break.
    virtual std::wstring GetTipText(UINT id) const;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL OnToolTipText(NMHDR* header);
    void UpdateFlyBy(UINT id);
    UINT HitTestCommand(POINT point) const;

    CImageListHandle m_images;
    CImageListHandle m_disabledImages;  // greyed forms of m_images, for disabled buttons
    std::wstring m_strTip;  // the text handed to the tooltip; lives until the next request
    UINT m_nFlyById = 0;    // the command whose prompt the status bar shows, 0 none
};

class CReBar : public CControlBar {
public:
    // Creates the rebar as a child of parent. It sizes its height to its bands itself;
    // the frame's layout gives it the width.
    BOOL Create(HWND parent, DWORD rebarStyle = RBS_BANDBORDERS,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                DWORD barStyle = CBRS_TOP, UINT id = AFX_IDW_REBAR);

    // Adds a band at the end holding the bar's window, which becomes the rebar's child.
    // The band starts with the bar's current size as its child size; the caller then
    // sets the band's id, sizes and ideal width with SetBandInfo.
    BOOL AddBar(CWnd* bar, DWORD bandStyle = RBBS_GRIPPERALWAYS, const wchar_t* text = nullptr);
    int GetBandCount() const;
    BOOL GetBandInfo(int index, REBARBANDINFOW& info) const;
    BOOL SetBandInfo(int index, const REBARBANDINFOW& info);
    BOOL DeleteBand(int index);
    // The band whose id (RBBIM_ID) is id, or -1.
    int IdToIndex(UINT id) const;
    BOOL ShowBand(int index, BOOL show);
    BOOL GetBandRect(int index, RECT* rect) const;

    int CalcHeight(int width) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool m_bSizing = false;  // CalcHeight is resizing the window
    int m_nHeight = 0;       // the height the frame last laid out
};
