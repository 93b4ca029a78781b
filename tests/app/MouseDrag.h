// A drag with the real mouse, for tests of drag and drop. The window's thread is
// inside a drag loop for most of the drag (the system's DoDragDrop), so it cannot
// run the test's steps in order; the steps run from a timer of that thread instead,
// which every such loop serves: it presses the button at the start point, wiggles
// over the item until the drag loop has the mouse, moves to the end point (resting
// at a stop on the way if the plan has one) until the test's condition says the drop
// target has taken the cursor, and releases the button there.
//
// The input is sent from the window's own thread on purpose: under Wine's X11
// driver, the pointer moves another thread makes come back to this thread as
// pointer events that can arrive late and put the cursor back where it was, so a
// drop could land at an earlier point of the way.
#pragma once

#include <windows.h>

#include <functional>

#include "tests/TestSupport.h"

namespace testsupport {

struct MouseDragPlan {
    POINT from = {};  // screen coordinates
    POINT to = {};
    UINT modifier = 0;  // a key held through the whole drag (VK_CONTROL, VK_SHIFT), or 0
    // Checked while the cursor rests at the end point; the button is released once
    // it holds. Null: released at once.
    std::function<bool()> overTarget;
    // A stop on the way: when overVia is set the cursor first rests at via until it
    // holds (or the timeout ends the drag there), then goes on to the end point.
    POINT via = {};
    std::function<bool()> overVia;
};

inline void SendMouse(DWORD flags, POINT at)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Absolute coordinates are 0..65535 over the primary screen.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = static_cast<LONG>((at.x * 65535LL + width / 2) / (width - 1));
    input.mi.dy = static_cast<LONG>((at.y * 65535LL + height / 2) / (height - 1));
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
}

// Holds a key in this thread's keyboard state while the object lives. The drag loop
// reads the keys from there; a key injected with SendInput does not stay down
// under Wine's X11 driver, which keeps the key state in line with the X server's.
class HeldKey {
public:
    explicit HeldKey(UINT key) : m_key(key)
    {
        if (m_key == 0)
            return;
        BYTE state[256];
        GetKeyboardState(state);
        state[m_key] |= 0x80;
        SetKeyboardState(state);
    }
    ~HeldKey()
    {
        if (m_key == 0)
            return;
        BYTE state[256];
        GetKeyboardState(state);
        state[m_key] &= static_cast<BYTE>(~0x80);
        SetKeyboardState(state);
    }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    UINT m_key;
};

// A small topmost window of this thread at a screen point (its middle), where a
// drag can start or end.
inline HWND SpotWindow(POINT middle)
{
    // A class of its own: a static control is transparent to the mouse.
    WNDCLASSW spotClass = {};
    spotClass.lpfnWndProc = DefWindowProcW;
    spotClass.hInstance = GetModuleHandleW(nullptr);
    spotClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    spotClass.lpszClassName = L"TolvarenTestSpot";
    RegisterClassW(&spotClass);
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"TolvarenTestSpot", L"", WS_POPUP | WS_VISIBLE, middle.x - 30,
                           middle.y - 30, 60, 60, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

namespace detail {

// The drag in progress (one at a time) and the timer's steps through it.
class MouseDragRun {
public:
    MouseDragRun(const MouseDragPlan& plan, DWORD timeout)
        : m_plan(plan), m_timeout(timeout), m_start(GetTickCount()), m_source(WindowFromPoint(plan.from)),
          m_at(plan.from)
    {
        s_run = this;
        SendMouse(MOUSEEVENTF_MOVE, plan.from);
        SendMouse(MOUSEEVENTF_LEFTDOWN, plan.from);
        // A few pixels along the item at once: a control that detects the drag in a
        // loop of its own sees them there, and starts the drag.
        for (const int dx : {3, 6, 10})
            SendMouse(MOUSEEVENTF_MOVE, POINT{plan.from.x + dx, plan.from.y});
        m_timer = SetTimer(nullptr, 0, 20, &Tick);
    }
    ~MouseDragRun()
    {
        KillTimer(nullptr, m_timer);
        s_run = nullptr;
    }
    MouseDragRun(const MouseDragRun&) = delete;
    MouseDragRun& operator=(const MouseDragRun&) = delete;

    bool Done() const { return m_done; }
    bool Reached() const { return m_reached; }

private:
    enum Phase { kWiggle, kTravel, kRest };

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_run != nullptr && !s_run->m_done)
            s_run->Step();
    }
    bool AtVia() const { return m_plan.overVia && !m_passedVia; }
    POINT Stop() const { return AtVia() ? m_plan.via : m_plan.to; }
    void Move(POINT point)
    {
        m_at = point;
        SendMouse(MOUSEEVENTF_MOVE, point);
    }
    void Release()
    {
        SendMouse(MOUSEEVENTF_LEFTUP, m_at);
        m_done = true;
    }
    void Step()
    {
        if (GetTickCount() - m_start >= m_timeout) {
            Release();  // where the cursor is: a stop not reached ends the drag there
            return;
        }
        ++m_count;
        switch (m_phase) {
        case kWiggle: {
            // A list control sees only the moves made over itself (it holds no
            // capture) and starts its drag on one that leaves the drag rectangle;
            // the drag loop's window then has the capture.
            const HWND capture = GetCapture();
            if (capture != nullptr && capture != m_source) {
                m_phase = kTravel;
                m_count = 0;
                m_leg = m_at;
                return;
            }
            Move(POINT{m_plan.from.x + 6 + (m_count & 3), m_plan.from.y});
            return;
        }
        case kTravel: {
            const POINT stop = Stop();
            Move(POINT{m_leg.x + (stop.x - m_leg.x) * m_count / 4, m_leg.y + (stop.y - m_leg.y) * m_count / 4});
            if (m_count == 4) {
                m_phase = kRest;
                m_count = 0;
            }
            return;
        }
        case kRest: {
            const std::function<bool()>& over = AtVia() ? m_plan.overVia : m_plan.overTarget;
            if (!over || over()) {
                if (AtVia()) {
                    m_passedVia = true;
                    m_phase = kTravel;
                    m_count = 0;
                    m_leg = m_at;
                    return;
                }
                m_reached = true;
                Release();
                return;
            }
            // Each move is a new drag-over, where the target may change its mind.
            const POINT stop = Stop();
            Move(POINT{stop.x + (m_count & 1), stop.y});
            return;
        }
        }
    }

    static inline MouseDragRun* s_run = nullptr;
    const MouseDragPlan& m_plan;
    DWORD m_timeout;
    DWORD m_start;
    HWND m_source;  // the window the drag starts on: it may hold the capture while it detects the drag
    POINT m_at;     // where the cursor was sent last
    POINT m_leg = {};  // where the current way began
    Phase m_phase = kWiggle;
    int m_count = 0;
    bool m_passedVia = false;
    bool m_reached = false;
    bool m_done = false;
    UINT_PTR m_timer = 0;
};

}  // namespace detail

// Runs the drag on the calling thread's windows; TRUE when the end point's condition
// held before the timeout (the button is released either way, so no drag is left
// running). The conditions run on this thread, inside the drag loop.
inline bool RunMouseDrag(const MouseDragPlan& plan, DWORD timeout)
{
    HeldKey held(plan.modifier);
    detail::MouseDragRun run(plan, timeout);
    PumpUntil([&] { return run.Done(); }, timeout + 5000);
    DrainMessages();
    return run.Reached();
}

}  // namespace testsupport
