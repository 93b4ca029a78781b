// Whether a typed text is stored as the user wrote it: the conversions of
// SetValueFromText read numbers and bytes leniently (no digits give 0, a number
// stops at the first letter), so a text they would only partly read is refused
// before it reaches them.
#include "registry/ValueText.h"

namespace {

BOOL IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The text whole, blanks around it allowed, as one number of at most maxValue: a
// leading minus (taken as the two's complement), then "0x" and hexadecimal digits,
// a 0 and octal digits, or decimal digits.
BOOL IsNumberText(const std::wstring& text, ULONGLONG maxValue)
{
    size_t at = 0;
    size_t end = text.size();
    while (at < end && IsBlank(text[at]))
        ++at;
    while (end > at && IsBlank(text[end - 1]))
        --end;
    if (at < end && text[at] == L'-')
        ++at;
    int base = 10;
    if (end - at > 2 && text[at] == L'0' && (text[at + 1] == L'x' || text[at + 1] == L'X')) {
        base = 16;
        at += 2;
    } else if (end - at > 1 && text[at] == L'0') {
        base = 8;
    }
    if (at >= end)
        return FALSE;
    ULONGLONG value = 0;
    for (; at < end; ++at) {
        const wchar_t c = text[at];
        int digit = -1;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        if (digit < 0 || digit >= base)
            return FALSE;
        if (value > (maxValue - static_cast<ULONGLONG>(digit)) / static_cast<ULONGLONG>(base))
            return FALSE;
        value = value * static_cast<ULONGLONG>(base) + static_cast<ULONGLONG>(digit);
    }
    return TRUE;
}

BOOL IsAsciiHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Bytes as the display text shows them: groups of ASCII hexadecimal digits (the
// very ones the conversion keeps) between blanks. The conversion pairs digits
// across blanks, so a group of an odd count would shift every byte after it ("1 2
// 3" would store 12 03): each group holds whole bytes, only a last group of one
// digit stands for a byte of its own.
BOOL IsHexBytesText(const std::wstring& text)
{
    size_t group = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && IsAsciiHexDigit(text[at])) {
            ++group;
            continue;
        }
        if (at < text.size() && !IsBlank(text[at]))
            return FALSE;
        if (group % 2 != 0) {
            const BOOL last = text.find_first_not_of(L" \t", at) == std::wstring::npos;
            if (group != 1 || !last)
                return FALSE;
        }
        group = 0;
    }
    return TRUE;
}

}  // namespace

BOOL IsValueTextConvertible(const std::wstring& text, DWORD type)
{
    switch (type) {
    case REG_DWORD:
        return IsNumberText(text, 0xFFFFFFFFull);
    case REG_QWORD:
        return IsNumberText(text, ~0ull);
    case REG_BINARY:
    case REG_NONE:
        return IsHexBytesText(text);
    default:
        return TRUE;
    }
}
