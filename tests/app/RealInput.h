// Real keyboard and mouse input for the tests that drive the main window as a user
// does: keys (with Ctrl, Shift, Alt), typed text, clicks and double-clicks, all
// through SendInput, so that they take the road of the user's own input (the
// accelerators, the controls' own mouse and keyboard handling, their timers).
//
// A script is played from a timer of the calling thread, one event per gap, in the
// way MouseDrag plays a drag: the window's thread keeps serving its messages between
// the events, and any modal loop it enters (a question box, a drag) serves the timer
// too, so a script can go on into a box and answer it. The input is sent from the
// window's own thread on purpose: input another thread sends can arrive late under
// Wine's X11 driver, and moves sent too fast are merged.
//
// Waiting: a script can hold until a condition holds (the label edit is open, the
// box is up), as a user looks before going on; a pause is a user's pace between two
// presses, never a wait for a result.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/TestSupport.h"

namespace testsupport {

// The gap between two events of a script: TOLVAREN_INPUT_GAP_MS when set, else 25 ms.
DWORD DefaultInputGap();

// A point of a window's client area in screen coordinates.
POINT ScreenPoint(HWND window, POINT client);

// The box a user would answer now: a dialog window of this thread, shown and
// enabled (a message box, or any modal dialog); null when none is up.
HWND OpenBox();
// The texts a box shows (its static controls), for reports.
std::wstring BoxText(HWND box);

class RealInput {
public:
    explicit RealInput(DWORD gap = DefaultInputGap()) : m_gap(gap) {}

    // The key pressed and released, the modifiers (KeyModifier bits) held around it.
    RealInput& Key(UINT virtualKey, unsigned modifiers = kNoModifier);
    // One key pressed, or released, alone: for keys held across other events at a
    // user's pace (Shift let go after F1, a key held until the keyboard repeats it).
    RealInput& KeyDown(UINT virtualKey);
    RealInput& KeyUp(UINT virtualKey);
    // The text typed key by key (Shift where a character needs it); characters the
    // keyboard layout has no key for go as Unicode key events.
    RealInput& Type(const std::wstring& text);
    // The left button clicked (or right with right) at a screen point, the cursor
    // moved there first.
    RealInput& Click(POINT at, bool right = false);
    RealInput& DoubleClick(POINT at);
    // The cursor moved to a screen point.
    RealInput& MoveTo(POINT at);
    // A user's pace: the next event comes that many milliseconds later at the earliest.
    RealInput& Pause(DWORD milliseconds);
    // The next event waits until the condition holds (checked on the window's thread
    // at each tick); a condition that never holds makes Play fail at its timeout.
    RealInput& WaitFor(std::function<bool()> condition, const wchar_t* what);

    // Plays the script on the calling thread's windows, handling messages the way the
    // program's loop does meanwhile. TRUE when every event was sent before the timeout;
    // otherwise Failure() says what the script was waiting for. The script is emptied
    // either way, and keys left down are released.
    bool Play(DWORD timeout = 20000);
    const std::wstring& Failure() const { return m_failure; }
    // A script is playing and still has events to send (it may be about to answer a box).
    static bool ScriptPending() { return s_playing != nullptr && s_playing->m_next < s_playing->m_events.size(); }

private:
    struct Event {
        enum Kind { kKeyboard, kMouse, kPause, kWait } kind = kKeyboard;
        INPUT input = {};
        POINT at = {};
        DWORD pause = 0;
        std::function<bool()> condition;
        std::wstring what;
    };
    void AddKey(WORD virtualKey, bool up);
    void AddUnicode(wchar_t ch, bool up);
    void AddMouse(DWORD flags, POINT at);
    void Modifiers(unsigned modifiers, bool up);
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Step();
    void Send(const Event& event);
    void ReleaseHeldKeys();

    DWORD m_gap;
    std::vector<Event> m_events;
    size_t m_next = 0;
    DWORD m_lastSent = 0;
    DWORD m_pauseUntil = 0;
    bool m_pausing = false;
    std::vector<WORD> m_down;  // keys sent down and not yet up
    std::wstring m_failure;
    static inline RealInput* s_playing = nullptr;
};

// Ends a box that nobody answers, so that a test cannot hang in its modal loop: while
// the object lives, a box of this thread that stays up for the given time while no
// script has events left to send is ended (No for a question, else Cancel) and its
// text kept. The watch is a timer of this thread, which every modal loop serves.
class StrayBoxWatch {
public:
    explicit StrayBoxWatch(DWORD after = 3000);
    ~StrayBoxWatch();
    StrayBoxWatch(const StrayBoxWatch&) = delete;
    StrayBoxWatch& operator=(const StrayBoxWatch&) = delete;
    // The texts of the boxes ended so far; Take empties the list.
    std::vector<std::wstring> Take();

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    DWORD m_after;
    HWND m_box = nullptr;  // the box seen up, since m_since
    DWORD m_since = 0;
    std::vector<std::wstring> m_ended;
    UINT_PTR m_timer = 0;
    static inline StrayBoxWatch* s_watch = nullptr;
};

}  // namespace testsupport
