/*
 * Connects a window to OLE drag-and-drop as an IDropTarget and forwards each drag to a
 * CDropTargetClient, whose default methods refuse everything. Register ties the target to a window
 * at once. RegisterSoon queues the target in a per-thread list and posts WM_REGISTERDROPTARGET;
 * RegisterWaiting, called with that window, then registers every target queued for it. During a
 * drag the target holds the data object from DragEnter until DragLeave or Drop, converts screen
 * points to client points and adds auto-scrolling near the client edges. Revoke undoes either kind
 * of registration and ends any drag in progress.
 */
#include "framework/OleDropTarget.h"

#include "framework/Ids.h"
#include "framework/OleDataObject.h"

#include <algorithm>
#include <vector>

namespace {

// The default auto-scroll timing; a view may change it.
constexpr DWORD kDefaultScrollDelay = 50;
constexpr DWORD kDefaultScrollInterval = 50;
// This byte means no scrolling on an axis. Both bytes at this value make 0xFFFF, the same code as
// a point outside the window.
constexpr BYTE kNoScroll = 0xFF;

// The targets whose RegisterSoon waits for their window's message, on this thread.
thread_local std::vector<COleDropTarget*> t_waiting;

// Only the bits the source allows, and nothing when it allows none of the wanted.
DWORD Allowed(DWORD wanted, DWORD allowed)
{
    // The scroll bit passes whether or not the source allows it. For example, wanted
    // COPY|MOVE|SCROLL with allowed COPY gives COPY|SCROLL, and wanted MOVE with allowed COPY
    // gives none.
    const DWORD scroll = wanted & DROPEFFECT_SCROLL;
    const DWORD effect = wanted & ~DROPEFFECT_SCROLL & allowed;
    return effect | scroll;
}

}  // namespace

DWORD CDropTargetClient::OnDragEnter(COleDataObject*, DWORD, POINT) { return DROPEFFECT_NONE; }
DWORD CDropTargetClient::OnDragOver(COleDataObject*, DWORD, POINT) { return DROPEFFECT_NONE; }
void CDropTargetClient::OnDragLeave() {}
BOOL CDropTargetClient::OnDrop(COleDataObject*, DWORD, POINT) { return FALSE; }
BOOL CDropTargetClient::OnScroll(UINT, UINT, BOOL) { return FALSE; }

COleDropTarget::COleDropTarget()
    : m_nScrollDelay(kDefaultScrollDelay), m_nScrollInterval(kDefaultScrollInterval), m_nScrollInset(DD_DEFSCROLLINSET)
{
}

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(HWND window, CDropTargetClient* client)
{
    // Any earlier registration, immediate or waiting, is undone first, so a target serves one
    // window at a time.
    Revoke();
    if (window == nullptr || client == nullptr)
        return FALSE;
    // On failure the target stays unregistered, with no window or client.
    if (FAILED(RegisterDragDrop(window, this)))
        return FALSE;
    m_hWnd = window;
    m_pClient = client;
    return TRUE;
}

BOOL COleDropTarget::RegisterSoon(HWND window, CDropTargetClient* client)
{
    Revoke();
    if (window == nullptr || client == nullptr)
        return FALSE;
    // The window and client are stored before posting, so the message can be handled at any time
    // afterwards.
    t_waiting.push_back(this);
    m_hWaitingWnd = window;
    m_pWaitingClient = client;
    if (!PostMessageW(window, WM_REGISTERDROPTARGET, 0, 0)) {
        // Revoke takes the target back off the waiting list, because m_hWaitingWnd is already set.
        Revoke();
        return FALSE;
    }
    return TRUE;
}

void COleDropTarget::RegisterWaiting(HWND window)
{
    // Register() takes each target off the list, so the list is searched afresh each time.
    for (;;) {
        const auto it = std::find_if(t_waiting.begin(), t_waiting.end(),
                                     [window](const COleDropTarget* target) { return target->m_hWaitingWnd == window; });
        if (it == t_waiting.end())
            return;
        COleDropTarget* target = *it;
        // Register's Revoke clears m_hWaitingWnd and erases the target from the list, so the loop
        // ends even when RegisterDragDrop fails.
        target->Register(window, target->m_pWaitingClient);
    }
}

void COleDropTarget::Revoke()
{
    if (m_hWaitingWnd != nullptr) {
        t_waiting.erase(std::remove(t_waiting.begin(), t_waiting.end(), this), t_waiting.end());
        m_hWaitingWnd = nullptr;
        m_pWaitingClient = nullptr;
    }
    if (m_hWnd == nullptr)
        return;
    // Revoking during a drag also releases the held data object and resets the scroll state.
    RevokeDragDrop(m_hWnd);
    EndDragSession();
    m_hWnd = nullptr;
    m_pClient = nullptr;
}

STDMETHODIMP COleDropTarget::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
        *out = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The object belongs to its window object; the count only tells OLE's holds apart.
STDMETHODIMP_(ULONG) COleDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefs)); }
STDMETHODIMP_(ULONG) COleDropTarget::Release() { return static_cast<ULONG>(InterlockedDecrement(&m_nRefs)); }

POINT COleDropTarget::ToClient(POINTL point) const
{
    POINT client = {point.x, point.y};
    // OLE gives screen coordinates, while the client methods and the scroll strips use client
    // coordinates.
    ScreenToClient(m_hWnd, &client);
    return client;
}

WORD COleDropTarget::GetScrollCode(POINT point) const
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    // A point outside the client area causes no scrolling.
    if (!PtInRect(&client, point))
        return 0xFFFF;
    BYTE horizontal = kNoScroll, vertical = kNoScroll;
    // A window too small for two strips scrolls nowhere rather than both ways.
    if (client.right - client.left > 2 * m_nScrollInset) {
        // For example, a 200-pixel-wide client with an inset of 10 scrolls left for x below 10 and
        // right for x from 190. The horizontal code goes in the low byte and the vertical code in
        // the high byte.
        if (point.x < client.left + m_nScrollInset)
            horizontal = SB_LINEUP;
        else if (point.x >= client.right - m_nScrollInset)
            horizontal = SB_LINEDOWN;
    }
    if (client.bottom - client.top > 2 * m_nScrollInset) {
        if (point.y < client.top + m_nScrollInset)
            vertical = SB_LINEUP;
        else if (point.y >= client.bottom - m_nScrollInset)
            vertical = SB_LINEDOWN;
    }
    return MAKEWORD(horizontal, vertical);
}

BOOL COleDropTarget::AutoScroll(POINT point)
{
    const WORD code = GetScrollCode(point);
    const DWORD now = GetTickCount();
    // A new code restarts the timing, so moving from one strip to another waits the first delay
    // again.
    if (code != m_wScrollCode) {
        m_wScrollCode = code;
        m_dwScrollStart = now;
        m_bScrolled = FALSE;
    }
    // OnScroll with FALSE only asks whether the client can scroll that way. A refusal means no
    // scroll effect for this DragOver.
    if (code == 0xFFFF || !m_pClient->OnScroll(code, 0, FALSE))
        return FALSE;
    // The first scroll in a strip waits m_nScrollDelay and each later one waits m_nScrollInterval.
    // With both at 50, a pointer held in a strip scrolls after 50 ms, then about every 50 ms plus
    // the drawing time.
    const DWORD wait = m_bScrolled ? m_nScrollInterval : m_nScrollDelay;
    if (now - m_dwScrollStart >= wait) {
        m_pClient->OnScroll(code, 0, TRUE);
        // The next interval counts from the end of this scroll: a scroll that took a
        // while to draw does not bring the next one closer.
        m_dwScrollStart = GetTickCount();
        m_bScrolled = TRUE;
    }
    return TRUE;
}

void COleDropTarget::EndDragSession()
{
    if (m_pData != nullptr) {
        m_pData->Release();
        m_pData = nullptr;
    }
    // 0xFFFF means no strip, so the next strip entered starts its delay afresh.
    m_wScrollCode = 0xFFFF;
    m_bScrolled = FALSE;
}

STDMETHODIMP COleDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (effect == nullptr)
        return E_INVALIDARG;
    // The effects the source allows arrive in *effect. It is then reset so that every early return
    // reports no effect.
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (m_pClient == nullptr || data == nullptr)
        return S_OK;
    // A session left open by a missed DragLeave is ended before this one takes its own reference.
    EndDragSession();
    m_pData = data;
    m_pData->AddRef();
    COleDataObject reader;
    // The reader takes a reference of its own, released when it goes out of scope, while m_pData
    // keeps the session's reference.
    reader.Attach(m_pData);
    const POINT client = ToClient(point);
    // The scroll timing starts at entry, so the pointer must stay in a strip for the full delay
    // before the first scroll.
    m_wScrollCode = GetScrollCode(client);
    m_dwScrollStart = GetTickCount();
    *effect = Allowed(m_pClient->OnDragEnter(&reader, keyState, client), allowed);
    return S_OK;
}

STDMETHODIMP COleDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect)
{
    if (effect == nullptr)
        return E_INVALIDARG;
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    // Without a DragEnter that took data, the target refuses.
    if (m_pClient == nullptr || m_pData == nullptr)
        return S_OK;
    COleDataObject reader;
    reader.Attach(m_pData);
    const POINT client = ToClient(point);
    DWORD wanted = m_pClient->OnDragOver(&reader, keyState, client);
    // Scrolling is tried on every DragOver, even when the client refuses the data, and the scroll
    // bit still reaches the source in that case.
    if (AutoScroll(client))
        wanted |= DROPEFFECT_SCROLL;
    *effect = Allowed(wanted, allowed);
    return S_OK;
}

STDMETHODIMP COleDropTarget::DragLeave()
{
    // The client hears of the leave only when DragEnter had started a session.
    if (m_pClient != nullptr && m_pData != nullptr)
        m_pClient->OnDragLeave();
    EndDragSession();
    return S_OK;
}

STDMETHODIMP COleDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (effect == nullptr)
        return E_INVALIDARG;
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (m_pClient == nullptr || data == nullptr) {
        EndDragSession();
        return S_OK;
    }
    COleDataObject reader;
    // The drop reads the object that OLE passes here, not the one held since DragEnter.
    reader.Attach(data);
    const POINT client = ToClient(point);
    // The effect the last DragOver settled on, with the keys as they are at the drop.
    const DWORD wanted = Allowed(m_pClient->OnDragOver(&reader, keyState, client), allowed) & ~DROPEFFECT_SCROLL;
    // Only a drop the client accepts reports its effect, and scroll is never reported as a drop
    // effect.
    if (m_pClient->OnDrop(&reader, wanted, client))
        *effect = wanted;
    // The session ends here whether or not the client accepted the drop.
    EndDragSession();
    return S_OK;
}
