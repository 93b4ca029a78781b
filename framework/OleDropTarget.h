// COleDropTarget: the system's drop target interface (IDropTarget) for one window,
// handing each event to the window object's handlers (CDropTargetClient). It also
// scrolls the window while the cursor rests in a border strip near its edges: after
// the scroll delay the client's OnScroll is asked to scroll one step, and again after
// each scroll interval.
//
// The target is a member of the window object: Register (or RegisterSoon) when the
// window exists (OLE initialised on the thread), Revoke before it goes (WM_DESTROY).
// The object is never deleted through its reference count. UI thread only.
#pragma once

#include <windows.h>
#include <ole2.h>

class COleDataObject;

// The handlers a window implements to accept drops. Points are client coordinates of
// the registered window; keyState holds the MK_ flags of the buttons and keys held.
class CDropTargetClient {
public:
    virtual ~CDropTargetClient() = default;
    // The base versions refuse everything (no effect).
    virtual DWORD OnDragEnter(COleDataObject* data, DWORD keyState, POINT point);
    virtual DWORD OnDragOver(COleDataObject* data, DWORD keyState, POINT point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(COleDataObject* data, DWORD dropEffect, POINT point);
    // scrollCode: low byte the horizontal SB_ code, high byte the vertical one, 0xFF
    // for no scrolling in that direction (0x00FF: a line up, 0x01FF: a line down).
    // TRUE when the window can scroll that way; with doScroll it scrolls as well.
    virtual BOOL OnScroll(UINT scrollCode, UINT position, BOOL doScroll);
};

class COleDropTarget : public IDropTarget {
public:
    COleDropTarget();
    ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // Makes this the drop target of the window, dispatching to the client.
    BOOL Register(HWND window, CDropTargetClient* client);
    // The same, done when the window's thread next dispatches its messages: a window
    // built before it is first shown takes drops from its first message loop on, and
    // its first paint does not wait for the registration (the first on a thread
    // starts OLE's remoting). The window must be one of the framework's (a CWnd's),
    // whose dispatch carries the registration out. FALSE when the request cannot be
    // posted to the window.
    BOOL RegisterSoon(HWND window, CDropTargetClient* client);
    // Registers the targets waiting for the window (WM_REGISTERDROPTARGET).
    static void RegisterWaiting(HWND window);
    void Revoke();
    BOOL IsRegistered() const { return m_hWnd != nullptr; }

    // The scroll code for a client point: which border strips it lies in, 0xFFFF
    // (no scrolling) when none or outside the client area.
    WORD GetScrollCode(POINT point) const;

    // The auto-scroll timing in milliseconds and the width of the border strip in
    // pixels (the system's drag-scroll inset by default).
    DWORD m_nScrollDelay;
    DWORD m_nScrollInterval;
    int m_nScrollInset;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IDropTarget
    STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    STDMETHODIMP DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    STDMETHODIMP DragLeave() override;
    STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

private:
    POINT ToClient(POINTL point) const;
    // Scrolls when the point has rested in the border long enough; TRUE when the
    // point is in a border the client can scroll (the effect then gains the scroll bit).
    BOOL AutoScroll(POINT point);
    void EndDragSession();

    HWND m_hWnd = nullptr;
    CDropTargetClient* m_pClient = nullptr;
    HWND m_hWaitingWnd = nullptr;  // RegisterSoon's window until the registration
    CDropTargetClient* m_pWaitingClient = nullptr;
    IDataObject* m_pData = nullptr;  // the data of the drag over the window (one reference)
    LONG m_nRefs = 0;
    WORD m_wScrollCode = 0xFFFF;  // the border the cursor rests in
    DWORD m_dwScrollStart = 0;    // tick when it came there, or of the last scroll
    BOOL m_bScrolled = FALSE;     // a scroll happened since it came there
};
