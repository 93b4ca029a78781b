// A drag with the real mouse, for tests of drag and drop. While the window's thread
// is inside a drag loop (the control's drag detection, then the system's
// DoDragDrop) it cannot run the test's steps, so the mouse is driven from a helper
// thread: it presses the button at the start point, moves to the end point until the
// test's condition (checked from the helper, so only through messages sent to the
// windows) says the drop target has taken the cursor, and releases the button there.
// The window's thread meanwhile pumps until the helper is done.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "tests/TestSupport.h"

namespace testsupport {

struct MouseDragPlan {
    POINT from = {};  // screen coordinates
    POINT to = {};
    UINT modifier = 0;  // a key held through the whole drag (VK_CONTROL, VK_SHIFT), or 0
    // Checked from the helper thread while the cursor rests at the end point; the
    // button is released once it holds. Null: released at once.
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

// Runs the drag on the calling thread's windows; TRUE when the end point's condition held before the timeout (the
// button is released either way, so no drag is left running).
inline bool RunMouseDrag(const MouseDragPlan& plan, DWORD timeout)
{
    HeldKey held(plan.modifier);
    std::atomic<bool> done{false};
    bool reached = false;
    std::thread helper([&] {
        SendMouse(MOUSEEVENTF_MOVE, plan.from);
        SendMouse(MOUSEEVENTF_LEFTDOWN, plan.from);
        const DWORD start = GetTickCount();
        // Small steps first, so that the control sees a drag start near the item;
        // then the cursor shakes by one pixel at the point (each move is a new
        // drag-over) until the target shows it has the cursor.
        const auto restAt = [&](POINT from, POINT to, const std::function<bool()>& over) {
            for (int step = 1; step <= 4; ++step)
                SendMouse(MOUSEEVENTF_MOVE, POINT{from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
            for (int shake = 0; GetTickCount() - start < timeout; ++shake) {
                SendMouse(MOUSEEVENTF_MOVE, POINT{to.x + (shake & 1), to.y});
                if (!over || over())
                    return true;
                Sleep(20);  // a poll of the condition, not a wait for the result
            }
            return false;
        };
        POINT at = plan.from;
        bool onTheWay = true;
        if (plan.overVia) {
            onTheWay = restAt(at, plan.via, plan.overVia);
            at = plan.via;
        }
        if (onTheWay) {
            reached = restAt(at, plan.to, plan.overTarget);
            at = plan.to;
        }
        // Released where the cursor is: a stop not reached ends the drag there.
        SendMouse(MOUSEEVENTF_LEFTUP, at);
        done = true;
    });
    PumpUntil([&] { return done.load(); }, timeout + 5000);
    helper.join();
    DrainMessages();
    return reached;
}

}  // namespace testsupport
