// Formatting of wide text with the Windows meaning of the format letters.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

// Formats like the Windows C runtime: %s takes a wide string, %I64u a 64-bit
// number. All of the program's format texts are written for these rules, so
// every formatted text goes through these two functions.
std::wstring Format(const wchar_t* format, ...);
std::wstring FormatV(const wchar_t* format, va_list args);

// Appends the formatted text to out.
void AppendFormat(std::wstring& out, const wchar_t* format, ...);

// The date and time in the C runtime's strftime form (L"%c", L"%#c", ...); empty when
// the form gives nothing for it.
std::wstring FormatSystemTime(const SYSTEMTIME& time, const wchar_t* format);
