// Most-recently-used lists of texts kept in the application's settings: the
// navigation history, the texts typed into the address bar and the go-to dialog,
// and the find dialog's locations and search texts.
#pragma once

#include <windows.h>

#include "framework/StringArray.h"

#include <string>

class CWinApp;

// The names of the four lists; each is stored in the settings section "Recent<name>".
inline constexpr const wchar_t* MRU_PATH = L"Path";
inline constexpr const wchar_t* MRU_GOTO = L"GoTo";
inline constexpr const wchar_t* MRU_LOCATION = L"Location";
inline constexpr const wchar_t* MRU_STRING = L"String";

// Up to 32 texts, index 0 the newest; a text entered again moves to the front.
// Several objects may stand for one list at once and meet only through the
// settings, so each user loads before use and saves after a change.
class CRecentStrings : public CStringArray {
public:
    static constexpr int MAX_ENTRIES = 32;

    CRecentStrings(const wchar_t* name, BOOL caseSensitive, BOOL trim);
    ~CRecentStrings() override;

    // Replaces the entries by the stored ones, as stored (no normalising, no
    // de-duplication); a stored text longer than m_nMaxLength is skipped.
    void Load();
    // Puts the normalised text at the front; an equal entry moves there in the new spelling.
    // A text that normalises to nothing, or is longer than m_nMaxLength, changes nothing.
    void Add(const std::wstring& text);
    // Writes the non-empty entries as "0", "1"... and deletes the remaining names up to "31".
    void Save();
    // Trims white space (when asked for) and then the characters of m_strTrimRight from the end.
    void Normalize(std::wstring& text) const;

    BYTE m_bCaseSensitive;
    BYTE m_bTrim;
    std::wstring m_strTrimRight;    // characters removed from the end of a text
    std::wstring m_strEntryFormat;  // the format of the value names
    std::wstring m_strSection;      // the settings section
    size_t m_nMaxLength = SIZE_MAX; // the longest text the list holds
    CWinApp* m_pApp;

private:
    bool IsSameText(const std::wstring& entry, const std::wstring& normalized) const;
};

// A list of registry locations: compared without case, trimmed, and without
// trailing backslashes.
class CRecentLocations : public CRecentStrings {
public:
    explicit CRecentLocations(const wchar_t* name);
};
