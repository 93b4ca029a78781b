// Value data as text: the display text of each registry type, the reading of
// typed text back into data (CRegReader::GetValueText and
// CEzReg::SetValueFromText live in ValueText.cpp), and the small conversions
// between hexadecimal byte text, numbers and escaped UTF-16 text that the value
// editor uses when the user changes a value's type.
#pragma once

#include <windows.h>

#include <string>

// TRUE for the types that can be written from text: REG_NONE, REG_SZ,
// REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ and REG_QWORD.
BOOL IsEditableValueType(DWORD type);

// TRUE when SetValueFromText stores the text as written for the type: a number
// type needs the whole text to be one number of the type's range ("0x" hex, a
// leading 0 octal, else decimal, an optional minus, blanks around), a byte type
// groups of whole bytes in ASCII hexadecimal digits between blanks, a last group of
// one digit allowed (no text is no bytes); every string converts.
BOOL IsValueTextConvertible(const std::wstring& text, DWORD type);

// What of a value's data its display text leaves out, so that data written back
// from that text would lose it: text after the first null character of a string
// (past its terminator), strings after the first empty one of a multi-string
// (past the final terminator), bytes beyond the 4 of a DWORD or the 8 of a QWORD.
// Zero bytes after a string's end are padding and count as nothing left out.
enum class HiddenData { None, AfterNull, AfterEmptyString, BeyondNumber };
HiddenData FindHiddenData(const BYTE* data, DWORD size, DWORD type);

// Replaces out by the bytes as two lower-case hexadecimal digits each, with the
// separator between bytes (not before the first): 01 ab ff. No bytes give "".
void BytesToHexText(std::wstring& out, const BYTE* data, DWORD count, wchar_t separator);

// Writes the byte as exactly two lower-case hexadecimal digits at dest[0] and
// dest[1]; no terminator is written.
void FormatHexByte(wchar_t* dest, BYTE value);

// The text's hexadecimal digits (0-9, a-f, A-F) in order; everything else dropped.
void KeepHexDigits(const std::wstring& text, std::wstring& out);

// Converts the hexadecimal digits of the text into bytes, two digits a byte
// across any separators; a last single digit is a byte of its own (abc gives
// ab 0c).
// - *data null: *count receives the byte count; when it is not 0 a buffer is
//   allocated with new[] into *data (the caller frees it with delete[]) and the
//   result is TRUE; no digits give FALSE and no buffer.
// - *data non-null: *count is the buffer's capacity and is lowered to the bytes
//   the text gives when they are fewer; that many bytes are converted; FALSE.
BOOL HexTextToBytes(BYTE** data, DWORD* count, const std::wstring& text);

// Numbers typed by the user, read with automatic base: "0x"/"0X" hexadecimal, a
// leading 0 octal, else decimal; leading white space is skipped; reading stops
// at the first character that does not fit; no digits give 0; a number beyond
// the type's range gives its largest value; a leading minus gives the two's
// complement.
DWORD TextToDword(const wchar_t* text);
ULONGLONG TextToQword(const wchar_t* text);

// Replace a text of hexadecimal bytes (least significant first) by the number's
// display text in the current number format, and return the number. An empty
// text stays empty and gives 0. Only the first 4 (8) bytes are read.
DWORD HexBytesTextToDword(std::wstring& text);
ULONGLONG HexBytesTextToQword(std::wstring& text);

// Replace a number text by the hexadecimal byte text of its 4 (8) little-endian
// bytes with the separator: 258 gives 02 01 00 00.
void DwordTextToHexBytes(std::wstring& text, wchar_t separator);
void QwordTextToHexBytes(std::wstring& text, wchar_t separator);

// UTF-16 data to escaped text: unit 0 as "\0", unit 9 as "\t", a backslash as
// "\\", every other unit as itself. An odd last byte is a unit of its own with a
// zero high half.
void MultiSzToEscapedText(std::wstring& out, const BYTE* data, DWORD size);

// Escaped text to UTF-16 data, without an added terminator: "\0", "\t", "\\" and
// "\x" with two hexadecimal digits are decoded; any other backslash is an
// ordinary character.
// - buffer null: *size becomes 2 x the text's length and a buffer of that size is
//   allocated with new[] (the caller frees it with delete[]); an empty text
//   gives null.
// - buffer given: *size is its capacity in bytes; conversion stops when full.
// On return *size holds the bytes produced. Returns the buffer.
BYTE* EscapedTextToMultiSz(const std::wstring& text, DWORD* size, BYTE* buffer = nullptr);

// Stores the unit little-endian at unit index index of the byte buffer.
void PutUtf16Unit(BYTE* buffer, DWORD index, WORD unit);
