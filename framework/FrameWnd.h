// CFrameWnd: the main window that holds the views. It routes commands (active
// view, its document, the frame, the application), refreshes menu items through
// update handlers, translates accelerators, shows the status text and menu
// prompts, and lays out its client window and bars.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/Ids.h"
#include "framework/Wnd.h"

class CControlBar;
class CDocument;
class CDocTemplate;
class CView;

// What a new frame and its views are created for.
struct CCreateContext {
    CDocument* m_pCurrentDoc = nullptr;      // the document the new views show
    std::function<CView*()> m_newView;       // makes the template's view class (heap object)
    CDocTemplate* m_pNewDocTemplate = nullptr;
};

// The parameter of WM_SIZEPARENT: a bar takes its strip from rect, moves itself
// there (DeferWindowPos into hdwp when it is not null) and leaves the rest.
struct SIZEPARENTPARAMS {
    HDWP hdwp;
    RECT rect;
};

class CFrameWnd : public CWnd {
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // Creates the frame window with the menu, accelerator table and icon of resourceId
    // (each when the resources hold one) and the title from the first field of string
    // resourceId (the program's title when there is no such string). context reaches
    // OnCreateClient. On failure the window does not exist.
    // The frame object belongs to its creator (the document template), who deletes it
    // after the window is gone: the window is usually closed from inside one of the
    // frame's own messages, so the object cannot delete itself.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           HWND parent = nullptr, CCreateContext* context = nullptr);

    // The view that gets commands first, and its document.
    CView* GetActiveView() const { return m_pActiveView; }
    // With notify the old and new views get OnActivateView (the new one takes the focus).
    virtual void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    // Makes a view of the context's view class, as a child with the given id.
    CView* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    // Called by the template once the views are ready: picks the first active view,
    // runs each view's OnInitialUpdate in creation order and shows the frame.
    virtual void InitialUpdateFrame(CDocument* document, BOOL makeVisible);

    // Status text: shown through ShowMessageText. Safe from any thread (sent messages).
    void SetMessageText(const wchar_t* text);
    void SetMessageText(UINT id);  // the prompt of a command or string id
    // The status-bar prompt of a command: its string-table text up to the first line
    // break ("prompt\ntip"), "" when there is none.
    virtual void GetMessageString(UINT id, std::wstring& text) const;

    // Accelerators: the frame translates its tables in the order they were added.
    // Tables loaded from resources need no cleanup; a table passed to AddAccelTable
    // stays its creator's, who keeps it alive as long as the frame.
    BOOL LoadAccelTable(UINT resourceId);
    void AddAccelTable(HACCEL table);

    // Places the bars (WM_SIZEPARENT to each visible child) and gives the rest of the
    // client area to the client window (id AFX_IDW_PANE_FIRST). notify is kept for
    // callers that ask for it; the layout is the same. While WM_CREATE is handled
    // the calls do nothing: the frame is laid out once when it is complete.
    virtual void RecalcLayout(BOOL notify = TRUE);

    // The frame's bar (toolbar, status bar, rebar...) with that window id, also inside
    // a rebar band; null when there is none.
    CControlBar* GetControlBar(UINT id) const;
    // Shows or hides the bar and lays the frame out again.
    void ShowControlBar(CControlBar* bar, BOOL show);
    // Which of the frame's bars are shown, kept in the settings under the prefix
    // (AfxSaveBarState, AfxLoadBarState). LoadBarState: FALSE when nothing is saved.
    BOOL SaveBarState(const wchar_t* prefix) const;
    BOOL LoadBarState(const wchar_t* prefix);

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* cmdUI, BOOL probe = FALSE) override;

    // Help (FrameWndHelp.cpp). The page of the application's help file for a window of
    // this frame or of a dialog it owns (null: the frame as a whole); "" is the help
    // file's default page, which is all the base knows.
    virtual std::wstring GetHelpTopic(HWND window) const;
    // The deepest visible window of this frame under a point in screen coordinates;
    // null when the point is outside the frame.
    HWND WindowAtPoint(POINT screen) const;

protected:
    // ID_VIEW_TOOLBAR and ID_VIEW_STATUS_BAR: show or hide the bar whose window id is
    // the command's id; its menu item is checked while the bar is shown, and disabled
    // when the frame has no such bar.
    void OnBarCheck(UINT id);
    void OnUpdateControlBarMenu(CCmdUI* cmdUI);
    const CCommandMap& GetCommandMap() const override;

    // ID_HELP_FINDER, ID_DEFAULT_HELP: the help at the frame's general page.
    void OnHelpFinder();
    // ID_HELP: the page of the window that has the focus, else of the active view.
    void OnHelp();
    // ID_CONTEXT_HELP (Shift+F1): the pointer becomes the help pointer until the user
    // clicks a window of the frame, whose page opens. Escape, any other key pressed
    // but a modifier (a key held from before, repeating, is not pressed), another
    // button or the loss of the mouse ends the mode without help.
    void OnContextHelp();
    // WM_HELP: F1 pressed in a window (a dialog's too: the system passes it on to the
    // owner), or help asked for a menu item (the general page).
    void OnHelpInfo(const HELPINFO* info);
    void ShowHelpFor(HWND window);

    // Before the window is created: a frame may change its class, style or position.
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    // WM_CREATE: the base creates the client (OnCreateClient); -1 fails. The frame is
    // laid out once this has returned.
    virtual int OnCreate(CREATESTRUCTW* cs);
    // Creates the client area's windows: by default one view of the context's class.
    virtual BOOL OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context);
    // Shows the status text: by default as the window text of the message bar.
    virtual void ShowMessageText(const wchar_t* text);
    // The window that shows the status text: the child AFX_IDW_STATUS_BAR.
    virtual HWND GetMessageBar() const;
    // WM_CLOSE: closes the document (which destroys this frame) or just the window.
    virtual void OnClose();
    // WM_COMMAND: a control's notification goes back to the view that sent it
    // (AfxReflectNotify) when the view takes it; the rest is routed by
    // AfxRouteCommandMessage. FALSE leaves it to Default().
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: back to the view that sent it (AfxReflectNotify, also for views in
    // splitters, which pass their panes' notifications up), else the frame's own
    // notification handlers (OnNotify entries of its command map). FALSE leaves it to
    // Default(); otherwise *result is the answer.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // WM_INITMENUPOPUP: runs the update handler of each item of the popup.
    virtual void OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu);
    // WM_MENUSELECT: the highlighted item's prompt, the idle text when the menu closes.
    virtual void OnMenuSelect(UINT item, UINT flags, HMENU menu);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    // WM_CREATE is being handled: the bars and panes are still being made, and a
    // layout now would only be done again (each move costs round trips to the server).
    bool IsLayoutHeld() const { return m_bHoldLayout; }

    CView* m_pActiveView = nullptr;

private:
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    CView* FindFirstPane() const;

    // Waits for the click of the context help mode; the window clicked, or null.
    HWND TrackHelpClick();

    std::vector<HACCEL> m_accelTables;
    bool m_bTrackingHelp = false;  // the context help mode waits for a click
    bool m_bWindowCreated = false;  // WM_NCCREATE came: the window owns its menu
    UINT m_nIDLastMessage = 0;
    bool m_bInRecalcLayout = false;
    bool m_bHoldLayout = false;
    SIZE m_laidOutSize = {-1, -1};  // the client size the last layout was made for
};
