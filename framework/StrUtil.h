// Small helpers over std::wstring, the program's string type.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Case-insensitive comparison as the C runtime's _wcsicmp does it.
int CompareNoCase(const std::wstring& a, const std::wstring& b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
// Position of needle in text ignoring case, or npos.
size_t FindNoCase(const std::wstring& text, const std::wstring& needle, size_t from = 0);

void TrimLeft(std::wstring& s);   // C runtime wide white space
void TrimRight(std::wstring& s);
void Trim(std::wstring& s);
void TrimRightChar(std::wstring& s, wchar_t c);  // every repetition at the end

std::wstring Left(const std::wstring& s, size_t count);
std::wstring Right(const std::wstring& s, size_t count);
std::wstring Mid(const std::wstring& s, size_t first, size_t count = std::wstring::npos);

// Replaces every occurrence; returns how many were replaced.
size_t ReplaceAll(std::wstring& s, std::wstring_view from, std::wstring_view to);
void MakeUpper(std::wstring& s);
void MakeLower(std::wstring& s);

// A string-table text in the user interface language; "" when it is missing.
std::wstring LoadStr(UINT id);

// The system's text for an error code, without the trailing line break; "" if none.
std::wstring SystemErrorText(DWORD code);
