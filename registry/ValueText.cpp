/*
 * Converts registry value data to display text and typed text back to data.
 * CRegReader::GetValueText builds a value's text once, by type, and keeps it in m_strValueText;
 * CEzReg::SetValueFromText builds the data bytes for a type from text, writes them with
 * RegSetValueExW and records their size in m_dwDataSize. Numbers are read by ReadAutoBase with
 * strtoul-like base rules and saturation, byte text goes through KeepHexDigits and HexTextToBytes,
 * and multi-strings are joined with CRLF and split back. FindHiddenData reports what the display
 * text leaves out, and the escape functions map UTF-16 units to text and back.
 */
#include "registry/ValueText.h"

#include "core/Options.h"
#include "framework/Format.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"

#include <cstring>
#include <cwctype>
#include <memory>

namespace {

const wchar_t kHexDigits[] = L"0123456789abcdef";

// The value of an ASCII digit or letter as a digit of base 36, else -1.
int DigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'z')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'Z')
        return c - L'A' + 10;
    return -1;
}

bool IsHexDigit(wchar_t c)
{
    int value = DigitValue(c);
    // DigitValue accepts letters up to z, so the limit of 16 is what turns g to z away.
    return value >= 0 && value < 16;
}

// Reads a number with automatic base the way strtoul does, saturating at
// maxValue (which is all ones: 32 or 64 bits).
ULONGLONG ReadAutoBase(const wchar_t* text, ULONGLONG maxValue)
{
    if (text == nullptr)
        return 0;
    const wchar_t* p = text;
    while (iswspace(*p))
        ++p;
    bool negative = false;
    // The sign comes before the base prefix, so "-0x10" reads as minus sixteen.
    if (*p == L'-' || *p == L'+') {
        negative = *p == L'-';
        ++p;
    }
    unsigned base = 10;
    if (p[0] == L'0') {
        // "0x" counts as a prefix only when a hexadecimal digit follows;
        // otherwise the 0 is an octal number of its own and the x ends it.
        if ((p[1] == L'x' || p[1] == L'X') && IsHexDigit(p[2])) {
            base = 16;
            p += 2;
        } else {
            // In base 8 the leading 0 is itself read as a digit, so "0" gives 0 and "019" stops at
            // the 9 with the value 1.
            base = 8;
        }
    }
    ULONGLONG value = 0;
    bool overflow = false;
    for (;; ++p) {
        int digit = DigitValue(*p);
        // A letter is a digit only below the base, so "12a" in decimal stops at the a with 12.
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            break;
        if (overflow)
            continue;
        // Tests value * base + digit > maxValue without computing it: for 32 bits in base 10,
        // value 429496729 takes digit 5 to 4294967295, but digit 6 sets overflow because
        // (4294967295 - 6) / 10 is 429496728.
        if (value > (maxValue - static_cast<unsigned>(digit)) / base)
            overflow = true;
        else
            value = value * base + static_cast<unsigned>(digit);
    }
    // A negative number that overflows also gives maxValue, not its complement.
    if (overflow)
        return maxValue;
    // The negation is masked to the width: "-1" gives 0xFFFFFFFF for 32 bits, and "-0" gives 0.
    return negative ? (0 - value) & maxValue : value;
}

// A little-endian number of up to 8 bytes; missing bytes count as zero.
ULONGLONG ReadLittleEndian(const BYTE* data, DWORD size, DWORD width)
{
    ULONGLONG value = 0;
    DWORD count = size < width ? size : width;
    // Reads from the highest present byte down, so data[0] ends up lowest: bytes 02 01 give 258
    // whatever the width.
    for (DWORD i = count; i-- > 0;)
        value = (value << 8) | data[i];
    return value;
}

// Strings of multi-string data joined by "\r\n", up to the first empty string.
std::wstring JoinMultiSz(const BYTE* data, DWORD size)
{
    // An odd last byte is dropped by the division.
    std::wstring units(size / sizeof(wchar_t), L'\0');
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(wchar_t));
    std::wstring text;
    size_t pos = 0;
    while (pos < units.size()) {
        size_t end = units.find(L'\0', pos);
        // A last string without its terminator runs to the end of the data.
        if (end == std::wstring::npos)
            end = units.size();
        // An empty string ends the list, so strings after it are not shown: a\0\0b\0 gives "a".
        if (end == pos)
            break;
        if (pos != 0)
            text += g_strCrLf;
        text.append(units, pos, end - pos);
        pos = end + 1;
    }
    return text;
}

// Multi-string data from text broken at each "\r\n": an empty piece before a
// break is dropped, the last piece is always kept; then the final empty string.
std::wstring SplitToMultiSz(const std::wstring& text)
{
    std::wstring data;
    data.reserve(text.size() + 2);
    size_t pos = 0;
    for (;;) {
        // Empty pieces between breaks vanish but the last piece is always written: "a\r\n\r\nb"
        // gives a\0b\0\0, "a\r\n" gives a\0\0\0, and an empty text gives \0\0.
        size_t brk = text.find(L"\r\n", pos);
        if (brk == std::wstring::npos) {
            data.append(text, pos, std::wstring::npos);
            data += L'\0';
            break;
        }
        if (brk > pos) {
            data.append(text, pos, brk - pos);
            data += L'\0';
        }
        pos = brk + 2;
    }
    data += L'\0';
    return data;
}

}  // namespace

BOOL IsEditableValueType(DWORD type)
{
    switch (type) {
    case REG_NONE:
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_BINARY:
    case REG_DWORD:
    case REG_MULTI_SZ:
    case REG_QWORD:
        return TRUE;
    default:
        return FALSE;
    }
}

void FormatHexByte(wchar_t* dest, BYTE value)
{
    dest[0] = kHexDigits[value >> 4];
    dest[1] = kHexDigits[value & 0x0F];
}

void BytesToHexText(std::wstring& out, const BYTE* data, DWORD count, wchar_t separator)
{
    out.clear();
    if (count == 0)
        return;
    // Two digits for each byte plus one separator between bytes, so 3 bytes take 8 characters; the
    // product is taken in size_t.
    out.resize(static_cast<size_t>(count) * 3 - 1);
    wchar_t* p = out.data();
    for (DWORD i = 0; i < count; ++i) {
        if (i != 0)
            *p++ = separator;
        FormatHexByte(p, data[i]);
        p += 2;
    }
}

void KeepHexDigits(const std::wstring& text, std::wstring& out)
{
    // The digits are gathered in a local and moved in last, so out may be the same string as text.
    std::wstring digits;
    digits.reserve(text.size());
    for (wchar_t c : text) {
        if (IsHexDigit(c))
            digits += c;
    }
    out = std::move(digits);
}

BOOL HexTextToBytes(BYTE** data, DWORD* count, const std::wstring& text)
{
    std::wstring digits;
    KeepHexDigits(text, digits);
    // Rounded up so that a last odd digit gets its own byte: 5 digits give 3 bytes.
    DWORD available = static_cast<DWORD>((digits.size() + 1) / 2);
    BOOL allocated = FALSE;
    if (*data == nullptr) {
        *count = available;
        if (available == 0)
            return FALSE;
        *data = new BYTE[available];
        allocated = TRUE;
    } else if (available < *count) {
        *count = available;
    }
    // *count never exceeds available here, so digits[first] always exists and only the low digit
    // of the last byte can be missing.
    for (DWORD i = 0; i < *count; ++i) {
        size_t first = static_cast<size_t>(i) * 2;
        int high = DigitValue(digits[first]);
        if (first + 1 < digits.size())
            (*data)[i] = static_cast<BYTE>(high * 16 + DigitValue(digits[first + 1]));
        else
            (*data)[i] = static_cast<BYTE>(high);  // a last single digit is a byte of its own
    }
    // TRUE only when this call allocated, which tells the caller that it owns *data.
    return allocated;
}

DWORD TextToDword(const wchar_t* text)
{
    // The 32-bit mask makes overflow and negation 32-bit: "4294967296" and "-1" both give
    // 0xFFFFFFFF.
    return static_cast<DWORD>(ReadAutoBase(text, 0xFFFFFFFFull));
}

ULONGLONG TextToQword(const wchar_t* text)
{
    return ReadAutoBase(text, ~0ull);
}

DWORD HexBytesTextToDword(std::wstring& text)
{
    if (text.empty())
        return 0;
    // Four bytes with separators fit in 12 characters; the rest is never read.
    if (text.size() > 12)
        text.resize(12);
    BYTE bytes[4] = {};
    BYTE* buffer = bytes;
    DWORD count = sizeof(bytes);
    // The stack buffer is passed, so nothing is allocated and at most 4 bytes are converted; fewer
    // digits leave the high bytes zero: "01 02" gives 0x0201, that is 513.
    HexTextToBytes(&buffer, &count, text);
    DWORD value = static_cast<DWORD>(ReadLittleEndian(bytes, sizeof(bytes), sizeof(bytes)));
    // The text is replaced by the number in the current DWORD display format.
    text = Format(COptions::GetDwordFormat().c_str(), value);
    return value;
}

ULONGLONG HexBytesTextToQword(std::wstring& text)
{
    if (text.empty())
        return 0;
    BYTE bytes[8] = {};
    BYTE* buffer = bytes;
    DWORD count = sizeof(bytes);
    // The text is not shortened here, but the 8-byte buffer still limits conversion to the first 8
    // bytes.
    HexTextToBytes(&buffer, &count, text);
    ULONGLONG value = ReadLittleEndian(bytes, sizeof(bytes), sizeof(bytes));
    text = Format(COptions::GetQwordFormat(), value);
    return value;
}

namespace {

// Replaces the text by the number's bytes, least significant first, as hexadecimal byte text.
template <typename Number>
void NumberToHexBytes(Number value, std::wstring& text, wchar_t separator)
{
    BYTE bytes[sizeof(Number)];
    for (BYTE& b : bytes) {
        // Takes the low byte and then shifts, so bytes[0] is the least significant byte.
        b = static_cast<BYTE>(value);
        value >>= 8;
    }
    BytesToHexText(text, bytes, sizeof(bytes), separator);
}

}  // namespace

void DwordTextToHexBytes(std::wstring& text, wchar_t separator)
{
    // The number is read before NumberToHexBytes rewrites the text, so the same string serves as
    // both input and output.
    NumberToHexBytes(TextToDword(text.c_str()), text, separator);
}

void QwordTextToHexBytes(std::wstring& text, wchar_t separator)
{
    NumberToHexBytes(TextToQword(text.c_str()), text, separator);
}

void PutUtf16Unit(BYTE* buffer, DWORD index, WORD unit)
{
    // The low byte goes first, at a byte offset of twice the index; the offset is computed in
    // size_t.
    buffer[static_cast<size_t>(index) * 2] = static_cast<BYTE>(unit);
    buffer[static_cast<size_t>(index) * 2 + 1] = static_cast<BYTE>(unit >> 8);
}

void MultiSzToEscapedText(std::wstring& out, const BYTE* data, DWORD size)
{
    out.clear();
    out.reserve(size / 2 + 8);
    for (DWORD i = 0; i < size; i += 2) {
        // An odd last byte is a unit of its own; nothing beyond the data is read.
        wchar_t unit = static_cast<wchar_t>(i + 1 < size ? data[i] | (data[i + 1] << 8) : data[i]);
        // Only three units are escaped, and the backslash is doubled so that a backslash followed
        // by 0 reads back as those two units, not as unit 0.
        switch (unit) {
        case L'\0':
            out += L"\\0";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'\\':
            out += L"\\\\";
            break;
        default:
            out += unit;
        }
    }
}

BYTE* EscapedTextToMultiSz(const std::wstring& text, DWORD* size, BYTE* buffer)
{
    // The size is twice the length, capped at the largest even DWORD value.
    if (buffer == nullptr) {
        // Every unit takes at least one character, so twice the length is enough.
        size_t bytes = text.size() * 2;
        *size = bytes > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<DWORD>(bytes);
        // An empty text with no buffer gives null and *size 0.
        if (*size == 0)
            return nullptr;
        buffer = new BYTE[*size];
    }
    // With a given buffer, an empty text gives *size 0 and the buffer back.
    if (text.empty()) {
        *size = 0;
        return buffer;
    }
    // A capacity of 5 bytes holds two units; the odd byte is left unwritten.
    const DWORD capacity = *size;
    const size_t length = text.size();
    DWORD n = 0;
    size_t i = 0;
    // A unit is stored only when both of its bytes fit.
    while (i < length && static_cast<ULONGLONG>(n) * 2 + 2 <= capacity) {
        wchar_t c = text[i];
        WORD unit = c;
        size_t used = 1;
        // A backslash as the last character is stored as itself.
        if (c == L'\\' && i + 1 < length) {
            wchar_t next = text[i + 1];
            if (next == L'0') {
                unit = 0;
                used = 2;
            } else if (next == L't') {
                unit = 9;
                used = 2;
            } else if (next == L'\\') {
                unit = L'\\';
                used = 2;
            } else if ((next == L'x' || next == L'X') && i + 3 < length && IsHexDigit(text[i + 2]) &&
                       IsHexDigit(text[i + 3])) {
                unit = static_cast<WORD>(DigitValue(text[i + 2]) * 16 + DigitValue(text[i + 3]));
                used = 4;
            }
        }
        PutUtf16Unit(buffer, n++, unit);
        i += used;
    }
    *size = n * 2;
    return buffer;
}

namespace {

bool AnyByteSet(const BYTE* data, DWORD from, DWORD size)
{
    for (DWORD i = from; i < size; ++i) {
        if (data[i] != 0)
            return true;
    }
    return false;
}

// The byte where the text of multi-string data ends: after the terminator of the
// last string that JoinMultiSz shows and the empty string that ends them.
DWORD MultiSzTextEnd(const BYTE* data, DWORD size)
{
    const DWORD units = size / sizeof(wchar_t);
    DWORD pos = 0;
    while (pos < units) {
        DWORD end = pos;
        // Scans to the next zero unit, reading both bytes of each whole unit.
        while (end < units && (data[2 * end] | data[2 * end + 1]) != 0)
            ++end;
        // An empty string ends the text just past its own terminator: for a\0\0 (3 units), pos 2
        // is empty and 6 is returned.
        if (end == pos)
            return 2 * (pos + 1);
        pos = end + 1;
    }
    // With no empty string before the end, all whole units are text, so only an odd last byte can
    // remain.
    return 2 * units;
}

}  // namespace

HiddenData FindHiddenData(const BYTE* data, DWORD size, DWORD type)
{
    if (data == nullptr)
        return HiddenData::None;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        DWORD unit = 0;
        // Stops at the first zero unit or after the last whole unit.
        while (unit < size / sizeof(wchar_t) && (data[2 * unit] | data[2 * unit + 1]) != 0)
            ++unit;
        // Checks from the terminator on, so padding zeros count as nothing while an odd last
        // non-zero byte counts as hidden.
        return AnyByteSet(data, 2 * unit, size) ? HiddenData::AfterNull : HiddenData::None;
    }
    case REG_MULTI_SZ:
        return AnyByteSet(data, MultiSzTextEnd(data, size), size) ? HiddenData::AfterEmptyString : HiddenData::None;
    case REG_DWORD:
        // Any size above the number's width counts, even when the extra bytes are zero.
        return size > 4 ? HiddenData::BeyondNumber : HiddenData::None;
    case REG_QWORD:
        return size > 8 ? HiddenData::BeyondNumber : HiddenData::None;
    default:
        return HiddenData::None;
    }
}

const std::wstring& CRegReader::GetValueText()
{
    // The text is built once per value; zero size leaves it empty, and a text that came out empty
    // is built again on the next call.
    if (m_dwDataSize == 0 || !m_strValueText.empty())
        return m_strValueText;
    // Never read beyond the buffer, even when a failed read left a larger size.
    const DWORD size = m_dwDataSize < m_dwBufferSize ? m_dwDataSize : m_dwBufferSize;
    switch (m_dwType) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // An odd last byte is dropped, and the text is cut at its first null character.
        std::wstring text(size / sizeof(wchar_t), L'\0');
        if (!text.empty())
            std::memcpy(text.data(), m_pData, text.size() * sizeof(wchar_t));
        size_t end = text.find(L'\0');
        if (end != std::wstring::npos)
            text.resize(end);
        m_strValueText = std::move(text);
        break;
    }
    case REG_DWORD:
        m_strValueText = Format(COptions::GetDwordFormat().c_str(),
                                static_cast<DWORD>(ReadLittleEndian(m_pData, size, 4)));
        break;
    case REG_QWORD:
        m_strValueText = Format(COptions::GetQwordFormat(), ReadLittleEndian(m_pData, size, 8));
        break;
    case REG_MULTI_SZ:
        m_strValueText = JoinMultiSz(m_pData, size);
        break;
    default:
        // REG_NONE, REG_BINARY and every other type show as space-separated hexadecimal bytes.
        BytesToHexText(m_strValueText, m_pData, size, L' ');
        break;
    }
    return m_strValueText;
}

BOOL CEzReg::SetValueFromText(const wchar_t* valueName, const std::wstring& text, DWORD type)
{
    if (!IsEditableValueType(type))
        return FALSE;
    // Data of a size the registry cannot take is never built.
    if (text.size() > 0x3FFFFFF0u)
        return FALSE;
    // Opens the key for writing when needed; a failure returns FALSE before any data is built.
    if (!EnsureOpen(KEY_SET_VALUE))
        return FALSE;

    std::unique_ptr<BYTE[]> owned;
    std::wstring units;
    const BYTE* data = nullptr;
    DWORD size = 0;
    BYTE number[8];
    switch (type) {
    case REG_NONE:
    case REG_BINARY: {
        // A text without digits gives no buffer and size 0, so an empty value is written.
        BYTE* bytes = nullptr;
        if (HexTextToBytes(&bytes, &size, text))
            owned.reset(bytes);
        data = owned.get();
        break;
    }
    case REG_SZ:
    case REG_EXPAND_SZ:
        data = reinterpret_cast<const BYTE*>(text.c_str());
        // The size counts the terminator: "ab" gives 6 bytes.
        size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        break;
    case REG_DWORD: {
        DWORD value = TextToDword(text.c_str());
        std::memcpy(number, &value, sizeof(value));
        data = number;
        size = sizeof(value);
        break;
    }
    case REG_QWORD: {
        ULONGLONG value = TextToQword(text.c_str());
        std::memcpy(number, &value, sizeof(value));
        data = number;
        size = sizeof(value);
        break;
    }
    case REG_MULTI_SZ:
        // units holds the data until RegSetValueExW has read it.
        units = SplitToMultiSz(text);
        data = reinterpret_cast<const BYTE*>(units.data());
        size = static_cast<DWORD>(units.size() * sizeof(wchar_t));
        break;
    }
    LONG result = RegSetValueExW(m_hKey, valueName, 0, type, data, size);
    // The built size is recorded whatever the write returned.
    m_dwDataSize = size;
    return result == ERROR_SUCCESS;
}
