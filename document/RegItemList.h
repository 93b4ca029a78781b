// CRegItemList: the one carrier of a set of registry keys and values between the
// panes, the clipboard and drag and drop. Each item is a key path, a name and a
// kind (0 a key, anything else a value): a key is its parent's path and its own
// name, a value its key's path and the value name ("" the default value).
//
// On the clipboard a list travels in the private "EbrinRegItemList" format, packed
// little-endian: the 32-bit item count, the move byte, then per item the 32-bit kind
// and two counted strings (32-bit byte length including the NUL, then the UTF-16
// text and its NUL) for the key path and the name. Beside it goes the list's
// registry-script text as CF_UNICODETEXT.
//
// A list is a local object of one operation (a command, a drop, a menu update).
// UI thread only.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <string_view>

#include "framework/StringArray.h"

#include <vector>

class CDataOnDemand;
class COleDataObject;

// The registered clipboard formats "EbrinRegItemList" and "Shell IDList Array".
extern const CLIPFORMAT g_cfRegItemList;
extern const CLIPFORMAT g_cfShellIDList;

class CRegItemList {
public:
    CRegItemList();
    // An empty list filled from a dropped data object (ReadFrom with no limit).
    explicit CRegItemList(COleDataObject* data);
    virtual ~CRegItemList();

    void AddItem(const std::wstring& keyPath, const std::wstring& name, DWORD kind);
    // Room for count items in all, for a caller that knows how many it adds.
    void Reserve(int count);
    // With a name: the key (path, name). Without: path is the key's full path,
    // split at its last backslash after trailing backslashes are dropped.
    void AddKey(const wchar_t* path, const wchar_t* name = nullptr);

    int GetCount() const { return m_nCount; }
    // Item 0 answers for an index that is out of range; never ask an empty list.
    const std::wstring& GetKeyPath(int i) const;
    const std::wstring& GetName(int i) const;
    DWORD GetKind(int i) const;
    BOOL IsKey(int i) const { return GetKind(i) == 0; }
    BOOL IsMove() const { return m_bMove; }
    void SetMove(BOOL move) { m_bMove = move ? 1 : 0; }
    BOOL IsFromClipboard() const { return m_bFromClipboard; }

    // The item path of item i: key path "\" name for a key, key path TAB name for a
    // value (the key path alone for the default value). Overwritten by each call.
    const std::wstring& GetItemPath(int i);
    // The text naming the list in questions and drag images.
    std::wstring GetDescription() const;
    // The registry-script text of the items: key headers, value lines.
    std::wstring GetText() const;

    // The private format: its size, writing it into *block (a given block must be
    // large enough; null gets a new one), and reading it back.
    size_t GetDataSize() const;
    BOOL WriteTo(HGLOBAL* block) const;
    // Reads the list of the data object into this empty list; limit 0 reads all.
    // FALSE, the list left empty, when the object has no list, the block is
    // malformed anywhere or any item is not a well-formed key or value, and for a
    // list of no items.
    BOOL ReadFrom(COleDataObject* data, int limit);
    // The same on the bytes of a block (the part that trusts nothing it reads).
    BOOL ReadFromBytes(const BYTE* data, size_t size, int limit);

    // TRUE when every item may be pasted into the key at target; else the reason
    // (empty for an empty list).
    BOOL CanDropOn(const wchar_t* target, std::wstring& errorText) const;
    // Copies or moves every item into the key at target. After a cut from the
    // clipboard the clipboard gets a copy-mode list naming where each item now is.
    // TRUE when every item was pasted (or the user stopped the rest); the numbers of
    // failed and skipped items are left for the caller's report. targetChecked:
    // CanDropOn has just accepted this target, so the checks it made are not made
    // again key by key; each key's copy still carries the complete recursion test.
    // A failed key copy leaves nothing of itself behind.
    BOOL Paste(const wchar_t* target, BOOL targetChecked = FALSE);
    int GetPasteFailures() const { return m_nPasteFailures; }
    // Items not tried because the user stopped the paste at a question.
    int GetPasteSkipped() const { return m_nPasteSkipped; }
    // What the first failed item of the last Paste says happened (a refusal of the
    // target found by the key's copy as it walked, a key or value gone meanwhile, a
    // name the registry refuses, a key that could not be read), and how many failed
    // items had such an account; "" and 0 when none had.
    const std::wstring& GetPasteReason() const { return m_strPasteReason; }
    int GetPasteReasons() const { return m_nPasteReasons; }
    BOOL IsPasteReasonARefusal() const { return m_bPasteReasonIsRefusal; }
    // Offers the new-bookmark dialog for each item in order, one dialog object for
    // all (the name accepted for one is proposed for the next); anything but OK
    // stops the run.
    void CreateBookmarks();

    // Clipboard and drag (RegItemListClipboard.cpp).
    BOOL CopyToClipboard() const;
    BOOL GetFromClipboard(int limit);
    static BOOL IsOnClipboard();
    static BOOL HasItemListFormat(COleDataObject* data);
    // Runs a drag of the list; the effect of the drop.
    DWORD DoDragDrop(DWORD allowedEffects);
    // The drag's data source (one reference, the caller's): the shell formats, the
    // private format rendered on request, and the script text cached now.
    CDataOnDemand* CreateDragSource();
    // Writes the private format into *block for a format request; FALSE for others.
    BOOL RenderGlobal(const FORMATETC* format, HGLOBAL* block) const;

    // A key path is well formed when it names a root of the table and then
    // non-empty components each after one backslash.
    static BOOL IsWellFormedKeyPath(std::wstring_view path);
    // A key item needs a name without backslash and an empty or well-formed key
    // path; a value item a well-formed key path.
    static BOOL IsValidItem(std::wstring_view keyPath, std::wstring_view name, DWORD kind);

private:
    void Clear();

    int m_nCount = 0;
    // An item's key path is m_keyPaths[m_keyPathOf[i]]: items added one after the
    // other with the same path (the values of one key) share one copy of it.
    CStringArray m_keyPaths;
    std::vector<int> m_keyPathOf;
    CStringArray m_names;
    std::vector<DWORD> m_kinds;
    std::wstring m_strItemPath;
    BYTE m_bMove = 0;
    BYTE m_bFromClipboard = 0;
    int m_nPasteFailures = 0;
    int m_nPasteSkipped = 0;
    std::wstring m_strPasteReason;
    int m_nPasteReasons = 0;
    BOOL m_bPasteReasonIsRefusal = FALSE;
};

// A new movable zero-filled global block holding the text and its NUL; null when
// none can be had.
HGLOBAL GlobalAllocString(std::wstring_view text);
