// CCmdUI: what an update handler sets for one command: enabled, checked, radio
// mark, text. The base class updates an item of a menu; a bar derives its own
// class for its buttons, and CCmdUIState only records the state.
#pragma once

#include <windows.h>

#include <string>

class CCmdTarget;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    CCmdUI(const CCmdUI&) = delete;
    CCmdUI& operator=(const CCmdUI&) = delete;

    virtual void Enable(BOOL on = TRUE);
    // 0 clears the mark, 1 sets the check mark (2, undetermined, for buttons that have it).
    virtual void SetCheck(int check = 1);
    // A round mark instead of a check mark.
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(const wchar_t* text);

    // Runs the update handler that the target's route has for m_nID. When none ran
    // or it left the enabled state alone, and disableIfNoHandler is set, the item is
    // enabled exactly when some target has a handler for the command.
    // TRUE when an update handler ran.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    HMENU m_hMenu = nullptr;  // the menu whose item is being updated, or null
    UINT m_nIndex = 0;        // the item's position in m_hMenu
    UINT m_nIndexMax = 0;     // m_hMenu's item count when this item's update began
    BOOL m_bEnableChanged = FALSE;  // Enable was called during the update
};

// Records the state the handlers set, for a command that is not shown anywhere:
// the frame uses it to drop a command whose handler disables it.
class CCmdUIState : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int check = 1) override;
    void SetRadio(BOOL on = TRUE) override;
    void SetText(const wchar_t* text) override;

    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    BOOL m_bRadio = FALSE;
    BOOL m_bTextSet = FALSE;
    std::wstring m_strText;
};
