/*
 * Tests whether a pattern occurs as a contiguous substring of a candidate text, with or without
 * regard to case. When case is ignored, the constructor builds a table holding the upper-case form
 * of each 16-bit unit and upper-cases the pattern through it. Each Match method maps its candidate
 * through the same table into the reusable m_buffer and then calls Find. MatchStringData stops at
 * the first null unit, and MatchBinary first spells the bytes as hex digits. Each call overwrites
 * the candidate left in m_buffer by the previous one.
 */
#include "search/SearchMatcher.h"

#include <cwctype>

namespace {

std::unique_ptr<wchar_t[]> BuildUpperTable()
{
    // Sized to every 16-bit unit, so a lookup indexed by the unit as unsigned short always stays
    // inside the table.
    std::unique_ptr<wchar_t[]> table(new wchar_t[0x10000]);
    for (unsigned unit = 0; unit < 0x10000; ++unit)
        table[unit] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(unit)));
    return table;
}

}  // namespace

// Uses towupper directly, the same mapping the table holds, for callers that must upper-case text
// the same way outside a matcher.
void SearchUpperCase(std::wstring& text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

CSearchMatcher::CSearchMatcher(const std::wstring& pattern, BOOL ignoreCase)
    : m_strPattern(pattern), m_bIgnoreCase(ignoreCase)
{
    if (m_bIgnoreCase) {
        m_upper = BuildUpperTable();
        for (wchar_t& c : m_strPattern)
            c = m_upper[static_cast<unsigned short>(c)];
    }
}

BOOL CSearchMatcher::Find(const wchar_t* text, size_t length) const
{
    // An empty pattern is found at offset 0, so with an empty pattern every candidate matches.
    return std::wstring_view(text, length).find(m_strPattern) != std::wstring_view::npos;
}

BOOL CSearchMatcher::MatchText(const wchar_t* text, size_t length)
{
    // A candidate shorter than the pattern cannot contain it, so neither the copy nor the search
    // is done.
    if (length < m_strPattern.size())
        return FALSE;
    if (!m_bIgnoreCase)
        return Find(text, length);
    m_buffer.resize(length);
    for (size_t i = 0; i < length; ++i)
        m_buffer[i] = m_upper[static_cast<unsigned short>(text[i])];
    return Find(m_buffer.data(), length);
}

BOOL CSearchMatcher::MatchStringData(const BYTE* data, DWORD size)
{
    // The data may sit at any byte offset: read it unit by unit into the buffer.
    const size_t units = size / sizeof(wchar_t);
    m_buffer.resize(units);
    size_t length = 0;
    for (; length < units; ++length) {
        wchar_t c;
        memcpy(&c, data + length * sizeof(wchar_t), sizeof(c));
        if (c == L'\0')
            break;
        m_buffer[length] = m_bIgnoreCase ? m_upper[static_cast<unsigned short>(c)] : c;
    }
    // length counts the units before the null only, so text past a terminator never takes part in
    // the match.
    if (length < m_strPattern.size())
        return FALSE;
    return Find(m_buffer.data(), length);
}

BOOL CSearchMatcher::MatchBinary(const BYTE* data, DWORD size)
{
    // n bytes give 2n digits and n-1 blanks, 3n-1 units in all: 2 bytes such as 0A FF spell "0a
    // ff", 5 units.
    const size_t length = size == 0 ? 0 : static_cast<size_t>(size) * 3 - 1;
    if (length < m_strPattern.size())
        return FALSE;
    // The display text's digits are lower case; upper-cased like any candidate when
    // case is ignored, so that an upper-case digit never matches otherwise.
    static const wchar_t kLower[] = L"0123456789abcdef";
    wchar_t digits[16];
    for (int i = 0; i < 16; ++i)
        digits[i] = m_bIgnoreCase ? m_upper[static_cast<unsigned short>(kLower[i])] : kLower[i];
    m_buffer.resize(length);
    wchar_t* out = m_buffer.data();
    for (DWORD i = 0; i < size; ++i) {
        if (i != 0)
            *out++ = L' ';
        *out++ = digits[data[i] >> 4];
        *out++ = digits[data[i] & 0x0F];
    }
    return Find(m_buffer.data(), length);
}
