// CValueDlg: the modal value editor. The user edits one value's name, chooses one
// of the seven editable types and edits the data as its display text; switching
// the type converts the text, DWORD numbers are shown in decimal or hexadecimal
// with a spin button, a REG_EXPAND_SZ text previews its expansion and an 8-byte
// binary text the date it may hold. The dialog never touches the registry: the
// document fills it, shows it and writes what it returns.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "framework/Dialog.h"
#include "res/resource.h"

// The editable types in the order of their radio buttons, and those buttons.
extern const DWORD g_editableTypes[7];
extern const int g_typeRadioIds[7];
// The value text of a DWORD by the dialog's number base (0 decimal, 1 hexadecimal).
extern const wchar_t* const g_spinFormats[2];

class CValueDlg : public CDialog {
public:
    enum { IDD = IDD_VALUE };

    explicit CValueDlg(CWnd* parent = nullptr);
    ~CValueDlg() override;

    CWnd m_spin;
    std::wstring m_strValue;      // the value text; the result after OK
    std::wstring m_strName;       // "" is the default value
    int m_nType;                  // position in g_editableTypes; -1 for another type
    std::wstring m_strPreview;    // the expansion or the date shown under the text
    std::wstring m_strMultiText;  // the REG_MULTI_SZ text, one string a line
    std::wstring m_strKey;        // shown read-only
    int m_nFormat;                // number base of the text: 0 decimal, 1 hexadecimal
    BOOL m_bAlwaysUseFormat;      // make m_nFormat the program's number format on OK
    // Value text longer than this is not edited as text, in the editor or in place:
    // edit controls slow down with the length of their text (laying out a million
    // characters takes seconds). Such data is shown by its start, read-only, and
    // kept as it is. The start is short: a one-line edit control under Wine paints
    // nothing at all once its line holds a few hundred hexadecimal bytes.
    static constexpr size_t kLongestEditedText = 64 * 1024;
    static constexpr size_t kShownStartChars = 384;

    // Non-zero when the value text holds only the start of data of this many bytes,
    // too long to be edited as text: the data and its type are then shown read-only,
    // and only the name can change.
    DWORD m_dwLongDataSize = 0;
    // What the value text does not show of the data (set by the caller; "" when it
    // shows all), so that the user knows what an edit of the data replaces. Shown in
    // a band of its own above the buttons, as the note on long data is.
    std::wstring m_strDataNote;

    void SetType(DWORD type);
    // The type at m_nType; REG_SZ when m_nType is not a position of the table.
    DWORD GetValueType() const;
    static int TypeToIndex(DWORD type);
    static BOOL IsNumberType(DWORD type);
    // The local date and time of an 8-byte hexadecimal text read as a FILETIME
    // (UTC), when it lies between 1970 and 3000.
    static BOOL FormatFileTimeText(std::wstring& out, const std::wstring& text);

    // The application sets this to attach its value-data autocomplete to the value
    // text (that code lives above the document); null attaches nothing.
    static void (*s_pfnEnableValueDataAutoComplete)(HWND edit);

    BOOL OnInitDialog() override;

protected:
    const CCommandMap& GetCommandMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnTypeNone() { ChangeType(REG_NONE); }
    void OnTypeExpandString() { ChangeType(REG_EXPAND_SZ); }
    void OnTypeBinary() { ChangeType(REG_BINARY); }
    void OnTypeMultiString() { ChangeType(REG_MULTI_SZ); }
    void OnTypeDword() { ChangeType(REG_DWORD); }
    void OnTypeQword() { ChangeType(REG_QWORD); }
    void OnTypeString() { ChangeType(REG_SZ); }
    void OnFormatHex() { SwitchNumberBase(1); }
    void OnFormatDecimal() { SwitchNumberBase(0); }
    void OnUpdateValue();
    // The spin's arrow; the result keeps the control from writing its own
    // position into the text.
    LRESULT OnDeltaPosSpin(const NMUPDOWN* change);

    void ChangeType(DWORD newType);
    void UpdateExpandPreview();
    // The number as the value text shows it in the dialog's base, for a DWORD (32
    // bits, as the spin writes it) or a QWORD (64 bits); SetNumberText puts it there.
    std::wstring NumberText(ULONGLONG value, DWORD type) const;
    void SetNumberText(ULONGLONG value, DWORD type);
    void SwitchNumberBase(int format);
    // The number text as the base-0 conversions must read it: in hexadecimal mode
    // a text without its "0x" gets one.
    std::wstring NumberTextInBase(const std::wstring& text) const;
    std::wstring GetItemText(int id) const;
    void SetItemText(int id, const std::wstring& text);
    void ShowItem(int id, BOOL show);
    // Makes the data and its type read-only and says why under the text.
    void ShowLongDataInPart();
    // Adds the band with the note on the data: the dialog grows by it and the
    // buttons move below it, so that it covers none of the controls of any type.
    void ShowDataNote(const std::wstring& note);
};
