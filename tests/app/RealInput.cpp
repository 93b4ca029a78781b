/*
 * Records scripted keyboard and mouse input and plays it back on the calling thread, along with a
 * watch that ends dialogs nobody answers. Key, Type, Click, Pause, WaitFor and the other builders
 * only append Event records to m_events. Play starts a thread timer whose Tick calls Step. Step
 * moves m_next forward by at most one event per tick, honouring pauses, waits and the gap between
 * sent events. Send issues keyboard events through SendInput and mouse events through SendMouse,
 * and keeps m_down up to date so that a failed Play can release the keys still held. StrayBoxWatch
 * runs its own timer through the static s_watch and ends a box that stays up unchanged for m_after
 * ms while no script has events left.
 */
#include "tests/app/RealInput.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "tests/app/MouseDrag.h"

namespace testsupport {

namespace {

// Keys whose scan code carries the extended prefix: without the flag an arrow
// arrives as its number-pad twin.
bool IsExtendedKey(WORD key)
{
    switch (key) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_APPS:
        return true;
    default:
        return false;
    }
}

}  // namespace

DWORD DefaultInputGap()
{
    // Only values from 1 to 9999 are taken. "abc" parses as 0 and "20000" is out of range, so both
    // fall back to 25.
    const char* text = std::getenv("TOLVAREN_INPUT_GAP_MS");
    if (text != nullptr) {
        const long gap = std::strtol(text, nullptr, 10);
        if (gap > 0 && gap < 10000)
            return static_cast<DWORD>(gap);
    }
    return 25;
}

POINT ScreenPoint(HWND window, POINT client)
{
    ::ClientToScreen(window, &client);
    return client;
}

HWND OpenBox()
{
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            // The buffer fits the dialog class name; longer class names are truncated and so never
            // match.
            wchar_t name[16] = L"";
            ::GetClassNameW(window, name, 16);
            // Returning TRUE keeps the enumeration going; the first visible, enabled dialog stops
            // it with FALSE.
            if (wcscmp(name, L"#32770") != 0 || !::IsWindowVisible(window) || !::IsWindowEnabled(window))
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring BoxText(HWND box)
{
    std::wstring text;
    // Only direct children are visited, in z-order, and only Static controls with text count. Two
    // statics reading "A" and "B" give "A | B".
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = L"";
        ::GetClassNameW(child, name, 16);
        if (_wcsicmp(name, L"Static") != 0)
            continue;
        const std::wstring part = WindowText(child);
        if (part.empty())
            continue;
        if (!text.empty())
            text += L" | ";
        text += part;
    }
    return text;
}

StrayBoxWatch::StrayBoxWatch(DWORD after) : m_after(after)
{
    // There is a single static pointer, so Tick reaches only the most recently constructed watch,
    // and destroying any watch clears it.
    s_watch = this;
    // Without a window, SetTimer picks a new id; it is kept for KillTimer.
    m_timer = ::SetTimer(nullptr, 0, 100, &Tick);
}

StrayBoxWatch::~StrayBoxWatch()
{
    ::KillTimer(nullptr, m_timer);
    s_watch = nullptr;
}

std::vector<std::wstring> StrayBoxWatch::Take()
{
    return std::exchange(m_ended, {});
}

void CALLBACK StrayBoxWatch::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    StrayBoxWatch* watch = s_watch;
    if (watch == nullptr)
        return;
    const HWND box = OpenBox();
    const DWORD now = ::GetTickCount();
    // The clock restarts when no box is up, when a different box has appeared, or while a script
    // can still answer. The m_after count therefore starts only once the same box sits unanswered.
    if (box == nullptr || box != watch->m_box || RealInput::ScriptPending()) {
        watch->m_box = box;
        watch->m_since = now;
        return;
    }
    // Unsigned subtraction stays correct across a GetTickCount wrap.
    if (now - watch->m_since < watch->m_after)
        return;
    watch->m_ended.push_back(BoxText(box));
    // A question's box has no Cancel: No is the answer that changes nothing.
    const bool question = ::GetDlgItem(box, IDNO) != nullptr;
    ::EndDialog(box, question ? IDNO : IDCANCEL);
    // Cleared so that the next box starts a fresh count.
    watch->m_box = nullptr;
}

void RealInput::AddKey(WORD virtualKey, bool up)
{
    Event event;
    event.kind = Event::kKeyboard;
    event.input.type = INPUT_KEYBOARD;
    event.input.ki.wVk = virtualKey;
    event.input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    event.input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(virtualKey) ? KEYEVENTF_EXTENDEDKEY : 0);
    m_events.push_back(std::move(event));
}

void RealInput::AddUnicode(wchar_t ch, bool up)
{
    Event event;
    event.kind = Event::kKeyboard;
    event.input.type = INPUT_KEYBOARD;
    // With KEYEVENTF_UNICODE the character goes in wScan and wVk stays 0, so Send does not track
    // it in m_down.
    event.input.ki.wScan = ch;
    event.input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    m_events.push_back(std::move(event));
}

void RealInput::AddMouse(DWORD flags, POINT at)
{
    Event event;
    event.kind = Event::kMouse;
    event.input.type = INPUT_MOUSE;
    event.input.mi.dwFlags = flags;
    event.at = at;
    m_events.push_back(std::move(event));
}

void RealInput::Modifiers(unsigned modifiers, bool up)
{
    // Pressed Ctrl, Shift, Alt; released in the other order.
    const std::pair<unsigned, WORD> keys[] = {{kCtrl, VK_CONTROL}, {kShift, VK_SHIFT}, {kAlt, VK_MENU}};
    if (!up) {
        for (const auto& [bit, key] : keys)
            if ((modifiers & bit) != 0)
                AddKey(key, false);
    } else {
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            if ((modifiers & it->first) != 0)
                AddKey(it->second, true);
    }
}

RealInput& RealInput::Key(UINT virtualKey, unsigned modifiers)
{
    Modifiers(modifiers, false);
    // Key(VK_DELETE, kCtrl | kShift) queues Ctrl down, Shift down, Delete down, Delete up, Shift
    // up, Ctrl up.
    AddKey(static_cast<WORD>(virtualKey), false);
    AddKey(static_cast<WORD>(virtualKey), true);
    Modifiers(modifiers, true);
    return *this;
}

RealInput& RealInput::KeyDown(UINT virtualKey)
{
    AddKey(static_cast<WORD>(virtualKey), false);
    return *this;
}

RealInput& RealInput::KeyUp(UINT virtualKey)
{
    AddKey(static_cast<WORD>(virtualKey), true);
    return *this;
}

RealInput& RealInput::Type(const std::wstring& text)
{
    for (const wchar_t ch : text) {
        // VkKeyScanW gives -1 when no key produces the character. Otherwise the high byte holds
        // the shift state (bit 1 Shift, 2 Ctrl, 4 Alt). On a layout where 'A' is Shift plus the A
        // key, the high byte is 1 and Key sends Shift around it.
        const SHORT scan = ::VkKeyScanW(ch);
        const unsigned shifts = scan == -1 ? 0 : static_cast<unsigned>(HIBYTE(scan));
        // Only Shift alone is a key a user presses for a character; AltGr
        // combinations and the rest go as Unicode.
        if (scan == -1 || (shifts & ~1u) != 0) {
            AddUnicode(ch, false);
            AddUnicode(ch, true);
            continue;
        }
        Key(LOBYTE(scan), (shifts & 1u) != 0 ? kShift : kNoModifier);
    }
    return *this;
}

RealInput& RealInput::MoveTo(POINT at)
{
    AddMouse(MOUSEEVENTF_MOVE, at);
    return *this;
}

RealInput& RealInput::Click(POINT at, bool right)
{
    MoveTo(at);
    AddMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, at);
    AddMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, at);
    return *this;
}

RealInput& RealInput::DoubleClick(POINT at)
{
    // The second down and up follow the first click at the script's gap, so both land on the same
    // point.
    Click(at);
    AddMouse(MOUSEEVENTF_LEFTDOWN, at);
    AddMouse(MOUSEEVENTF_LEFTUP, at);
    return *this;
}

RealInput& RealInput::Pause(DWORD milliseconds)
{
    Event event;
    event.kind = Event::kPause;
    event.pause = milliseconds;
    m_events.push_back(std::move(event));
    return *this;
}

RealInput& RealInput::WaitFor(std::function<bool()> condition, const wchar_t* what)
{
    Event event;
    event.kind = Event::kWait;
    event.condition = std::move(condition);
    event.what = what;
    m_events.push_back(std::move(event));
    return *this;
}

void CALLBACK RealInput::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    // s_playing is set only while a Play runs, so a stray tick after KillTimer does nothing.
    if (s_playing != nullptr)
        s_playing->Step();
}

void RealInput::Send(const Event& event)
{
    if (event.kind == Event::kMouse) {
        SendMouse(event.input.mi.dwFlags, event.at);
        return;
    }
    INPUT input = event.input;
    ::SendInput(1, &input, sizeof(input));
    // Mouse events returned above; Unicode events carry wVk 0 and are not tracked.
    const WORD key = input.ki.wVk;
    if (key == 0)
        return;
    if ((input.ki.dwFlags & KEYEVENTF_KEYUP) != 0)
        m_down.erase(std::remove(m_down.begin(), m_down.end(), key), m_down.end());
    else
        m_down.push_back(key);
}

void RealInput::Step()
{
    // One event per tick at most: a modal loop entered by an event (a box) runs this
    // tick again from inside, and must find the event already counted.
    if (m_next >= m_events.size())
        return;
    const DWORD now = ::GetTickCount();
    Event& event = m_events[m_next];
    switch (event.kind) {
    case Event::kPause:
        // The deadline is set on the first tick that reaches the pause, so the pause counts from
        // the moment the preceding event was done.
        if (!m_pausing) {
            m_pausing = true;
            m_pauseUntil = now + event.pause;
        }
        // The signed difference keeps the comparison right when the deadline lies past a
        // tick-count wrap.
        if (static_cast<LONG>(now - m_pauseUntil) < 0)
            return;
        m_pausing = false;
        ++m_next;
        return;
    case Event::kWait:
        if (!event.condition())
            return;
        ++m_next;
        return;
    default:
        // m_lastSent of 0 means nothing has been sent yet, so the first input goes at once. With a
        // 25 ms gap, an event sent at tick 1000 holds the next one until 1025.
        if (m_lastSent != 0 && now - m_lastSent < m_gap)
            return;
        ++m_next;
        // Set before Send, so a tick re-entered from a modal loop inside Send also respects the
        // gap.
        m_lastSent = now;
        Send(event);
        return;
    }
}

void RealInput::ReleaseHeldKeys()
{
    while (!m_down.empty()) {
        // Keys are released from the back of m_down, in the reverse of the order they were
        // pressed.
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = m_down.back();
        input.ki.dwFlags = KEYEVENTF_KEYUP | (IsExtendedKey(m_down.back()) ? KEYEVENTF_EXTENDEDKEY : 0);
        ::SendInput(1, &input, sizeof(input));
        m_down.pop_back();
    }
}

bool RealInput::Play(DWORD timeout)
{
    m_failure.clear();
    m_next = 0;
    m_lastSent = 0;
    m_pausing = false;
    // Restored at the end, so a Play run from inside another script's tick hands ticks back to the
    // outer script.
    RealInput* const previous = s_playing;
    s_playing = this;
    // The timer fires as often as the system allows; Step does its own rate limiting.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &Tick);
    const DWORD start = ::GetTickCount();
    bool done = true;
    while (m_next < m_events.size()) {
        // The timeout covers the whole script from the start of Play, not each event.
        if (::GetTickCount() - start > timeout) {
            done = false;
            break;
        }
        PumpLikeLoop();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, USER_TIMER_MINIMUM, QS_ALLINPUT);
    }
    ::KillTimer(nullptr, timer);
    if (!done) {
        // The loop broke early, so m_next still indexes an unplayed event.
        const Event& stuck = m_events[m_next];
        m_failure = stuck.kind == Event::kWait ? L"still waiting for " + stuck.what
                                               : L"input not sent in time (event " + std::to_wstring(m_next) + L")";
        ReleaseHeldKeys();
    }
    // The last events reach their windows.
    PumpLikeLoop();
    s_playing = previous;
    // Emptied so that the same object can be filled and played again.
    m_events.clear();
    m_next = 0;
    return done;
}

}  // namespace testsupport
