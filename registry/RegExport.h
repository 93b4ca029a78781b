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

// TRUE when a registry script can hold the name as it is: it has no null and no
// line break (CR or LF, alone or together), which would end it or its line.
bool IsScriptWritableName(std::wstring_view name);

// What a key tree text leaves out, item by item (internal key paths, in the order met).
struct CRegTextReport {
    // Keys that could not be opened for reading, or whose subkeys or values could
    // not be listed.
    std::vector<std::wstring> unreadKeys;
    // Keys (with all below them) and values ("<key path>\t<name>") whose names the
    // script cannot hold (IsScriptWritableName).
    std::vector<std::wstring> unwritableNames;
    // Keys with subkeys reached a second time, through a registry link: the text
    // holds each such key once, where the walk first reached it.
    std::vector<std::wstring> linkedKeys;
};
