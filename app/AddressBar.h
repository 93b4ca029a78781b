// The address bar: a toolbar with a go-up button, the address combo box stretched
// over the middle and a go button. It lives in the second band of the main
// window's rebar and shows the current key's path.
#pragma once

#include <windows.h>
#include <shldisp.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/ToolBar.h"
#include "framework/Wnd.h"

// The address combo box: an extended combo box with an editable field.
class CComboBoxHA : public CWnd {
public:
    // Creates the control as a child of parent with the given styles.
    BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
    // The edit field of the control, or null.
    HWND GetEditCtrl() const;
    // The inner combo box that holds the drop-down list, or null.
    HWND GetComboBoxCtrl() const;
    // Sets the extended style bits of mask to those of style.
    void SetExtendedStyle(DWORD mask, DWORD style);
    // The text of the edit field.
    std::wstring GetText() const;
    void SetText(const wchar_t* text);

    // The drop-down list: emptied, appended to, and read back.
    void ResetContent();
    // Appends a text item at the end; its index, or CB_ERR.
    int AddString(const wchar_t* text);
    int GetCount() const;
    // The selected item's index, CB_ERR without one.
    int GetCurSel() const;
    // The text of an item; "" for an index out of range.
    std::wstring GetItemText(int index) const;

    // The command whose tooltip and prompt show over a window: its own window number
    // for the combo box and every window inside it (the field, the list button), 0
    // for any other window.
    UINT OnToolHitTest(HWND window) const;

    // Keys of the edit field offered to the handler before the field and the combo
    // box act on them. The handler answers what becomes of the key: passed on as it
    // is; acted on, then passed on to the field (which has no action of its own for
    // it) without the character it would type; or taken, going no further.
    enum class KeyUse { Ignored, Done, Taken };
    using KeyHandler = std::function<KeyUse(HWND edit, WPARAM key)>;
    void SetKeyHandler(KeyHandler handler) { m_keyHandler = std::move(handler); }

    // Called once, when the edit field first receives the focus.
    void SetFirstFocusHandler(std::function<void()> handler) { m_firstFocusHandler = std::move(handler); }

private:
    // The edit field, watched for the loss of the focus: the extended combo box does
    // not always tell its parent (CBN_KILLFOCUS), so the field's own message is
    // passed on as that notification.
    class CEditField : public CWnd {
    public:
        explicit CEditField(CComboBoxHA& combo) : m_combo(combo) {}

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        CComboBoxHA& m_combo;
        BOOL m_bDropChar = FALSE;  // the handler acted on the last key: its character is dropped
    };

    CEditField m_wndEdit{*this};
    KeyHandler m_keyHandler;
    std::function<void()> m_firstFocusHandler;
};

class CAddressContainer : public CToolBar {
public:
    // The combo box's window number and the toolbar item that stands in its place.
    static constexpr UINT kComboId = 32885;
    // Pixels of drop-down list below the combo box's field.
    static constexpr int kDropDownHeight = 200;
    // The combo box starts this many pixels right of its placeholder's left edge.
    static constexpr int kComboIndent = 5;

    CAddressContainer();
    ~CAddressContainer() override;

    // Builds the bar's window (as a child of the frame, which owns it) and the combo
    // box; the registry autocomplete is attached when the field first gets the focus
    // (it costs a start-up a shell object and its hidden windows for nothing else).
    // The frame then loads the buttons.
    BOOL Create(CWnd* parentFrame);

    // The combo box's window height in pixels, 0 without a combo box.
    int GetComboHeight() const;
    // The combo box exists and is visible, and the focus window is it or lies inside it.
    BOOL HasFocus() const;
    // Shows the current location's path in the combo box (nothing without one); Escape
    // brings it back after the user typed something else.
    void SetText(const wchar_t* text);
    const std::wstring& GetLocation() const { return m_strLocation; }

    // Turns the placeholder into a separator as wide as the room the buttons leave
    // and places the combo box over it, vertically centred.
    void RepositionCombo();
    // Raises the buttons to the combo box's height; returns the band height (the
    // larger of the combo height + 1 and the button height).
    int UpdateButtonHeight();

    CComboBoxHA* GetCombo() const { return m_pCombo.get(); }

    IAutoComplete* m_pAutoComplete = nullptr;  // one reference, released at WM_DESTROY; null until the first focus
    std::unique_ptr<CComboBoxHA> m_pCombo;

    // Enter in the edit field goes to the address as the Go button does. While the
    // autocomplete's suggestions or the drop-down list show, the list takes the key
    // first; an entry picked from the drop-down list is then gone to as picked.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The combo box's string is its prompt and its tip at once ("Address").
    std::wstring GetTipText(UINT id) const override;

private:
    // Makes the combo box and the windows inside it tools of the bar's tooltip, once.
    // The bar makes its tooltip only when first asked for it (the pointer comes over
    // the bar or the combo box, or code asks): that is when the tools are added.
    void AddComboTools(HWND tip);
    BOOL IsListDropped() const;
    // The field's own editing keys, as in the system's address fields: Ctrl+A selects
    // the whole text, Ctrl+Backspace deletes the word before the caret, and Escape
    // (with no list open) puts the current location back.
    CComboBoxHA::KeyUse OnEditKey(HWND edit, WPARAM key);

    BOOL m_bPickReported = FALSE;  // a CBN_SELENDOK went to the frame
    BOOL m_bComboTools = FALSE;    // the combo box's windows are tools of the tooltip
    std::wstring m_strLocation;    // the path last shown by SetText
};
