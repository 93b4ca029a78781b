// Registry script text ("Windows Registry Editor Version 5.00"): the helpers
// shared by the .reg export (CEzReg::ExportToRegFile, CEzReg::BuildRegText) and
// the clipboard's script text. The key line, value line and hexadecimal data are
// CRegReader members (CRegReader::FormatKeyHeader, FormatValueLine,
// AppendHexData), implemented in RegExport.cpp beside these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Replaces out by the text with a backslash put before every backslash and every
// double quote; every other unit, line breaks included, is kept as it is.
void EscapeRegString(std::wstring_view text, std::wstring& out);

// Appends "\r\n" and then the line to the text.
void AppendLine(std::wstring& text, std::wstring_view line);

// The first line of a registry script, without its line break.
extern const wchar_t kRegScriptHeader[];

// What a key tree text leaves out, key by key (internal key paths, in the order met).
struct CRegTextReport {
    // Keys that could not be opened for reading.
    std::vector<std::wstring> unreadKeys;
    // Keys with subkeys reached a second time, through a registry link: the text
    // holds each such key once, where the walk first reached it.
    std::vector<std::wstring> linkedKeys;
};
