// The invalid-CLSID scan: COM class registrations whose in-process server names a
// file that cannot be found. The scan walks the class keys of CURRENT_USER, then
// LOCAL_MACHINE, and lists in the search pane each broken class with the ProgID
// and type library keys that refer to it. It deletes nothing. It runs on the
// pane's worker (CRegFindView::StartInvalidClsidScan) and shares the search's
// counters, row limit, cancel, reports and log.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CRegFindView;

// Where the scan looks, as internal key paths: the class keys in the order they are
// scanned, and the key below which the references ("CLSID\<id>\ProgID" and
// "CLSID\<id>\TypeLib") and their targets are looked up. Tests point it at keys of
// their own.
struct CClsidScanRoots {
    std::vector<std::wstring> classKeys;
    std::wstring classesRoot;

    // CURRENT_USER then LOCAL_MACHINE "Software\Classes\CLSID"; references under CLASSES_ROOT.
    static CClsidScanRoots System();
};

// Every this many class keys (the 1st, 301st, ...) the scan checks for a stop, shows
// the class id in the status bar and pauses for a millisecond.
constexpr LONG kClsidProgressInterval = 300;

// TRUE when the text names an existing file or folder: as it stands, with its
// environment variables expanded, as the quoted part of a text that begins with a
// double quote, or as a file the system's search path holds. Never reads past the text.
BOOL FileExistsOrOnPath(const wchar_t* text);

// Whether the class below the open class key has its server: FALSE, with the
// server text (the display text of the server key's default value) stored when
// serverText is given, when the key "<clsid>\<serverKeyName>" opens, has a default
// value, and that text names no file FileExistsOrOnPath finds. A class without the
// key or its default value counts as present.
BOOL IsClsidServerPresent(HKEY classKey, const wchar_t* clsid, const wchar_t* serverKeyName,
                          std::wstring* serverText);
BOOL IsInprocServerPresent(HKEY classKey, const wchar_t* clsid, std::wstring* serverText);

// Whether a reference's stored name may be listed as a key of its own. A ProgID
// row names CLASSES_ROOT\<name> and a type library row CLASSES_ROOT\TypeLib\<name>,
// and the user may select the rows and delete them: so a ProgID must be one key
// name (non-empty, no backslash) that is none of the keys below which classes,
// interfaces and type libraries are defined, and a type library must be a braced
// GUID. Registry data can thus never make the scan list CLASSES_ROOT itself or one
// of its vital keys.
BOOL IsListableProgId(const std::wstring& name);
BOOL IsListableTypeLibId(const std::wstring& name);

// Scans one class key: lists each class whose server is missing, with its
// references. FALSE when the scan was stopped (already reported then). Worker.
BOOL ScanClsidRoot(CRegFindView& pane, const std::wstring& classKeyPath, const std::wstring& classesRoot);
