// The links found in value data: the text tests that tell whether a datum names a
// GUID or a file-system path, the lookup of a GUID's definition key, and the
// resolution of a file-system path to an existing file or folder.
//
// None of these keep state; any thread may call them (the value list on the
// window thread, the search and scan workers on theirs). The detection tests
// (FindGuid, FindFilePath without a result, IsDrivePath, IsRemoteOrDevicePath)
// read the text alone: they call neither the registry nor the file system, so a
// value merely shown costs nothing and reaches no network share or device. Only
// the resolution (FindFilePath with a result, FileExists, FindOnPath) and
// FindGuidDefinition look outside.
#pragma once

#include <windows.h>

#include <string>

// The number of hexadecimal digits from text on; text is moved past them.
int CountHexDigits(const wchar_t*& text);
// TRUE when a GUID body (8-4-4-4-12 hexadecimal digits joined by '-', each group the
// whole run of digits found there) begins at text; text is moved past what was read.
BOOL IsGuidBody(const wchar_t*& text);
// TRUE when text begins with a braced GUID ('{', a body, '}'); what follows does
// not matter. FALSE for null.
BOOL IsBracedGuid(const wchar_t* text);
// TRUE when text holds a GUID: a body at its very start (36 characters), else the
// first braced GUID anywhere (38 characters). With guid given, it receives the
// GUID's text; it is left alone when there is none.
BOOL FindGuid(const wchar_t* text, std::wstring* guid);

// The key names below CLASSES_ROOT that define a GUID, in the order tried.
constexpr int GUID_DEFINITION_KEY_COUNT = 5;
extern const wchar_t* const g_guidDefinitionKeys[GUID_DEFINITION_KEY_COUNT];
// TRUE when CLASSES_ROOT\<name>\<guid> exists for one of the definition key names,
// tried in order: path is the first that exists (internal key path), subkey the
// name last tried. The GUID text is used as it is, braces included.
BOOL FindGuidDefinition(const wchar_t* guid, std::wstring& subkey, std::wstring& path);

// TRUE when text begins like a full file-system path: a letter, ':' or '?', then a
// backslash or the end; or two backslashes and a letter; or a backslash and a letter.
BOOL IsDrivePath(const wchar_t* text);
// TRUE when the text, its environment variables expanded and its leading blanks and
// quotes skipped, names a network share or a device (it begins with two slashes or
// backslashes in any mix, "\??\" or "\Device\"): a path that must not be opened
// just because it is shown.
BOOL IsRemoteOrDevicePath(const wchar_t* text);

// TRUE when the file or folder exists. With expanded, a path that does not exist
// as given is tried with its environment variables expanded, and a path that begins
// with a double quote by the quoted part alone.
BOOL FileExists(const wchar_t* path, BOOL expanded);
// TRUE when the system's search path holds the file. A path longer than the
// system's path buffer is not looked for.
BOOL FindOnPath(const wchar_t* path);

// Without path: whether text names a file-system path (detection, from the text
// alone). With path: the existing file or folder that text names, found by
// shortening a command line from its end at separators when needed (resolution);
// path is set only on TRUE. A text beginning with "\Device\" is never a path.
BOOL FindFilePath(const wchar_t* text, std::wstring* path);

// The environment expansion of text when it fits capacity characters (the
// terminator included); FALSE, with out untouched, when it fails or needs more.
BOOL ExpandEnvironment(const wchar_t* text, size_t capacity, std::wstring& out);

namespace seams {

// The two file-system calls of the resolution, replaceable so that a test can count
// them (the program never changes them).
using PathFileExistsFn = BOOL(WINAPI*)(LPCWSTR);
using PathFindOnPathFn = BOOL(WINAPI*)(LPWSTR, LPCWSTR*);
extern PathFileExistsFn g_pfnPathFileExists;
extern PathFindOnPathFn g_pfnPathFindOnPath;

}  // namespace seams
