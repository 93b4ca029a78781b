// CRegReader: enumeration and reading of one registry key's subkeys and values
// into buffers of its own. CEzReg (EzReg.h) builds on it; the search chains
// readers, one per level of the key it walks.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

class CRegReader {
public:
    CRegReader() = default;
    virtual ~CRegReader();
    CRegReader(const CRegReader&) = delete;
    CRegReader& operator=(const CRegReader&) = delete;

    // kValueNameCapacity is the inline name buffer; a longer name is read into a
    // heap block of the needed size. Windows keeps value names up to 16,383
    // characters; no registry name can pass kMaxValueNameLength.
    enum : DWORD {
        kInlineSize = 260,
        kSubKeyNameCapacity = 260,
        kValueNameCapacity = 512,
        kMaxValueNameLength = 32767,
    };

    CRegReader* m_pParent = nullptr;       // reader of the parent key when readers are chained
    LONG m_lError = 0;                     // result of the last open; see NextSubKey/NextValue
    const wchar_t* m_pszPath = nullptr;    // full internal key path (not owned); null when unknown
    const wchar_t* m_pszSubKey = nullptr;  // subkey text relative to m_hParent (not owned)
    DWORD m_nSubKeyIndex = 0;
    DWORD m_nValueIndex = 0;
    std::wstring m_strValueText;           // cached display text of the current value
    wchar_t m_szSubKeyName[kSubKeyNameCapacity] = {};
    DWORD m_dwSubKeyNameLength = 0;        // in characters: a name may hold a null character
    wchar_t* m_szValueName = m_awcValueName;  // "" is the default value; m_awcValueName or an owned heap block
    DWORD m_dwValueNameCapacity = kValueNameCapacity;  // in characters, the terminator included
    wchar_t m_awcValueName[kValueNameCapacity] = {};
    DWORD m_dwValueNameLength = 0;         // in characters: a name may hold a null character
    DWORD m_dwType = 0;
    DWORD m_dwBufferSize = kInlineSize;
    DWORD m_dwDataSize = 0;
    BYTE* m_pData = m_abInline;            // m_abInline or an owned heap block
    BYTE m_abInline[kInlineSize] = {};
    HKEY m_hParent = nullptr;
    HKEY m_hKey = nullptr;

    // Next subkey name into m_szSubKeyName (the five root names at the computer
    // level). FALSE at the end of the list, and on a failure, which is then left
    // in m_lError (ERROR_NO_MORE_ITEMS ends the list with m_lError 0).
    BOOL NextSubKey();
    // The same on the open m_hKey only (chained readers).
    BOOL EnumSubKey();
    // Next value's name, type and data; the name and data buffers grow to what the
    // value needs. FALSE at the end and on a failure (a value that still cannot be
    // read, a failed growth): m_lError then holds the failure's code, so that no
    // caller takes a cut-short list for the whole one.
    BOOL NextValue();

    // The current names whole, with the length the registry gave. A name made
    // through the native calls may hold a null character; read as a C string it
    // would stand for another item.
    std::wstring SubKeyName() const { return std::wstring(m_szSubKeyName, m_dwSubKeyNameLength); }
    std::wstring ValueName() const { return std::wstring(m_szValueName, m_dwValueNameLength); }
    bool SubKeyNameHasNull() const { return std::wmemchr(m_szSubKeyName, L'\0', m_dwSubKeyNameLength) != nullptr; }
    bool ValueNameHasNull() const { return std::wmemchr(m_szValueName, L'\0', m_dwValueNameLength) != nullptr; }

    std::wstring GetFullPath() const;
    // Unloads the hive whose root this object stands for (EzRegHive.cpp); offers the
    // elevated console tool when the registry refuses. The object's own handle to
    // the key is closed first, since any open handle keeps a hive loaded.
    BOOL UnloadHive();
    // Closes m_hKey when this object opened it below m_hParent.
    virtual void CloseKey();
    // Opens m_hKey below m_hParent for enumeration (chained readers).
    BOOL OpenForRead();
    // The same for a subkey whose name holds a null, opened by its whole name (as
    // text it names another key); m_pszSubKey then points to shown, the name as the
    // panes show it, so that paths made from this reader show it so too.
    BOOL OpenForReadByCountedName(std::wstring_view name, std::wstring& shown);

    BOOL GrowDataBuffer();
    void FreeDataBuffer();
    void ResetDataBuffer();
    // Makes the name buffer hold at least length characters and a terminator (it
    // only grows). FALSE, the old buffer kept, when the length is beyond any value
    // name or the memory is not there.
    BOOL ReserveValueName(size_t length);

    // The display text of the current value (cached in m_strValueText).
    const std::wstring& GetValueText();

    // Registry script lines: "[HKEY_<path>]" and the current value's line.
    void FormatKeyHeader(std::wstring& out) const;
    void FormatValueLine(std::wstring& out) const;
    // Appends the current value's data as hexadecimal bytes; width 0 = no wrapping.
    void AppendHexData(std::wstring& line, wchar_t separator, int width) const;

private:
    // After a call that reported ERROR_MORE_DATA with data that fit: the name
    // buffer grows to the key's longest value name (RegQueryInfoKeyW). FALSE when
    // it holds that already or cannot grow.
    BOOL GrowValueNameBuffer();
    void FreeValueNameBuffer();
};

// The enumeration's one call of RegEnumValueW. Tests replace it to produce a value
// that cannot be read, which the system here never refuses; null puts the system's
// function back. Returns the previous function.
using EnumValueFunction = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
EnumValueFunction SetEnumValueFunction(EnumValueFunction function);
