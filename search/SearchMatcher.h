// CSearchMatcher: the search's test of one name or datum: does the pattern occur
// in it as a contiguous substring, with or without regard to case.
//
// With case ignored both the pattern and each candidate are upper-cased with the
// runtime's wide upper-casing under the locale the program selected, read once per
// matcher into a table of every UTF-16 unit. Candidates are given with their
// length and never read past it, so string data without a terminator, or with an
// odd byte count, is tested within its bytes only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

// Upper-cases the text in place as the search does (the runtime's towupper).
void SearchUpperCase(std::wstring& text);

class CSearchMatcher {
public:
    // pattern as the user typed it; it is upper-cased here when case is ignored.
    CSearchMatcher(const std::wstring& pattern, BOOL ignoreCase);
    CSearchMatcher(const CSearchMatcher&) = delete;
    CSearchMatcher& operator=(const CSearchMatcher&) = delete;

    const std::wstring& Pattern() const { return m_strPattern; }

    BOOL MatchText(const wchar_t* text, size_t length);
    BOOL MatchText(std::wstring_view text) { return MatchText(text.data(), text.size()); }
    // REG_SZ and REG_EXPAND_SZ data: the UTF-16 units up to the first null or the
    // end of the bytes (an odd last byte is not part of any unit).
    BOOL MatchStringData(const BYTE* data, DWORD size);
    // REG_BINARY data by its display text: two lower-case hexadecimal digits a
    // byte, one blank between bytes.
    BOOL MatchBinary(const BYTE* data, DWORD size);

private:
    BOOL Find(const wchar_t* text, size_t length) const;

    std::wstring m_strPattern;
    BOOL m_bIgnoreCase;
    std::unique_ptr<wchar_t[]> m_upper;  // upper-case form of each unit (case ignored)
    std::wstring m_buffer;               // candidate being upper-cased or spelled as hex
};
