// CFindDlg: the modal dialog that sets up a registry search: the text to find
// (with its history and an item that clears it), whether case matters, the key to
// start from (the five roots and "All registry keys" with their icons, the location
// history, registry-path completion on the typed text), and which names and data
// are tested. The five boxes and the case box are kept in "SearchFlags"; the
// histories and the flags are written only on OK.
#pragma once

#include <windows.h>
#include <shldisp.h>

#include <string>

#include "document/RecentStrings.h"
#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "res/resource.h"

class CFindDlg : public CDialog {
public:
    enum { IDD = IDD_FIND };

    // The text shown below the text history; choosing it and OK empties the history.
    static constexpr const wchar_t* kClearListItem = L"To clear this list select this item and click OK.";
    // The settings section of the six boxes.
    static constexpr const wchar_t* kFlagsSection = L"SearchFlags";

    // Loads both histories (the texts first) and reads the six boxes' settings.
    explicit CFindDlg(CWnd* parent = nullptr);
    ~CFindDlg() override;

    IAutoComplete* m_pAutoComplete = nullptr;  // completion of the location's edit field
    CImageListHandle m_imageList;              // the root icons of the location box
    CRecentLocations m_recentLocations;        // "Location": no case, trimmed, no trailing backslash
    CRecentStrings m_recentTexts;              // "String": with case, as typed
    std::wstring m_strClearListItem;
    CWnd m_cbText;
    CWnd m_cbLocation;
    BOOL m_bKeyNames;
    BOOL m_bValueNames;
    // Set by the caller; after OK an internal key path, or "" for all keys.
    std::wstring m_strLocation;
    BOOL m_bCaseSensitive;
    std::wstring m_strText;  // set by the caller; the text to find after OK
    BOOL m_bStrings;
    BOOL m_bMultiStrings;
    BOOL m_bBinary;
    std::wstring m_strAllKeys;  // "All registry keys" in the interface's language

    // Fills the location box (fixed entries with icons, then the history), selects
    // "All registry keys", attaches the completion and fills the text history.
    BOOL OnInitDialog() override;

protected:
    // Saving checks a typed location: it becomes the key path it names, or, after
    // the user agreed, CURRENT_USER; otherwise the dialog stays open on the box.
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The edit field of the location box.
    HWND LocationEdit() const;
    void ExchangeLocationText(CDataExchange* pDX);
    void CheckLocation(CDataExchange* pDX);
    void FillLocationBox();
    void FillTextBox();
    void WriteFlags() const;
};
