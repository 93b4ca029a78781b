// Layer registry/: registry access with no window code (the registry object, value
// text, export, change monitors, path parsing). It uses core/ and framework/.
//
// CEzReg: the program's registry object. Built from an internal key path, or from
// an open parent key and a subkey text; opens the key lazily with exactly the
// access the next operation needs (always in the 64-bit view) and closes what it
// opened. One object per operation, used by one thread.
#pragma once

#include "framework/Handles.h"
#include "registry/RegReader.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CSubKeyCount;
struct CCopyStamps;
struct CRegTextReport;

class CEzReg : public CRegReader {
public:
    // From an internal key path (null is the computer level).
    explicit CEzReg(const wchar_t* path);
    // The same, kept whole: a name in it may hold a null character (a counted name,
    // CountedNames.h), and such a key is opened by its counted names, never by the
    // text before the null (another key).
    explicit CEzReg(const std::wstring& path);
    // From an open parent key and a subkey text relative to it; the text is not
    // copied and must outlive the object. An empty text makes the handle the key itself.
    CEzReg(HKEY parent, const wchar_t* subKey);
    ~CEzReg() override;
    CEzReg(const CEzReg&) = delete;
    CEzReg& operator=(const CEzReg&) = delete;

    std::wstring m_strPath;     // the internal key path; empty for objects built from a handle
    REGSAM m_samOpened = 0;     // access m_hKey was opened with by this object (0 = not opened)
    HWND m_hNotifyWnd = nullptr;  // receiver of the subkey counter's progress messages
    UINT m_nNotifyMsg = 0;

    BOOL EnsureOpen(REGSAM access);
    BOOL OpenKey(HKEY parent, const wchar_t* subKey, REGSAM access);
    void Close();
    BOOL IsTopLevel() const;
    BOOL IsAccessible();
    static BOOL KeyExists(const wchar_t* path);
    // TRUE only when the registry says that the key at path (counted names allowed)
    // is not there: a key that exists but refuses to be opened is not gone.
    static BOOL KeyIsGone(const std::wstring& path);

    BOOL FirstSubKey();
    BOOL FirstValue();
    BOOL QueryValue(const wchar_t* valueName);
    BOOL SubKeyExists(const wchar_t* name);
    DWORD GetSubKeyCount();
    BOOL HasSubKeys();
    BOOL HasValues();
    std::wstring GetKeyClass();
    // The key's last write time into *time, which a failure leaves as it was; returns time.
    FILETIME* GetLastWriteTime(FILETIME* time);
    // The same, telling whether the time could be read.
    BOOL ReadLastWriteTime(FILETIME& time);
    std::wstring GetKeyName() const;
    BOOL Create();

    // Writes a value of an editable type from its display text.
    BOOL SetValueFromText(const wchar_t* valueName, const std::wstring& text, DWORD type);

    // Registry script export of the key and its subtree; at the computer level, of
    // all five roots. A file already there is replaced only by a whole new one.
    // Items left out (keys that cannot be read, names the script cannot hold, keys
    // reached again through a registry link) are named in a message after the file
    // is written; FALSE when a key or name is missing from the file, or when the
    // key's own path cannot be written (refused with a message, no file written).
    BOOL ExportToRegFile(const wchar_t* filePath);
    // The key tree text. ERROR_SUCCESS, or ERROR_INVALID_NAME with an empty text
    // when the key's own path holds what a script cannot (failedPath, when given,
    // then carries the message naming it). The items the text leaves out go to
    // report (when given).
    LONG BuildRegText(std::wstring& out, std::wstring* failedPath = nullptr, CRegTextReport* report = nullptr);

    // Deletion and taking ownership (EzRegDelete.cpp, Ownership.cpp).
    // Deletes the key with its whole subtree, leaves first; the object must stand for
    // a key below a root. On failure m_lError holds the code of the failed call. A
    // registry link in the subtree, or the key itself when it is one, is deleted as
    // the link: its target is never listed nor touched.
    BOOL DeleteKeyTree();
    // Deletes every subkey tree, last enumerated first, passing over failures; TRUE.
    BOOL DeleteSubKeys();
    // Deletes, with its whole subtree, the very key that an open handle stands for
    // (opened with any rights), through a new handle to it: never a key that another
    // program made under its name after deleting it. ERROR_SUCCESS when this call
    // deleted it; else the failure's code, and gone tells whether the key had been
    // deleted already.
    static LONG DeleteKeyTreeOf(HKEY key, BOOL& gone);
    // Deletes a key by internal path unless it is protected (IsProtectedKeyPath).
    // When the registry denies access, offers to take the subtree over for the
    // Administrators group and tries once more; shows its own messages.
    // unchangedSince (after a move's copy): only keys still as that copy saw them
    // are deleted; a key another program changed meanwhile stays with its subtree
    // (and so do the keys above it), the user is told which, and the result is TRUE.
    static BOOL DeleteKeyPath(const wchar_t* path, const CCopyStamps* unchangedSince = nullptr);
    // DeleteKeyTree for what a copy saw (relative: this key's path below the top of
    // that copy). TRUE when the key is gone. FALSE when it stays: m_lError 0 when it
    // or a key below it changed (their relative paths added to changed), else the
    // failed call's code. A key kept only because a key below it could not go gets
    // its stamp updated to what this deletion left, for a second try.
    BOOL DeleteUnchangedTree(CCopyStamps& stamps, const std::wstring& relative,
                             std::vector<std::wstring>& changed);
    // The box that names the keys a move or rename kept because they changed.
    static void ShowKeptChanges(const std::wstring& sourcePath, const std::vector<std::wstring>& changed);
    // TRUE when the key at path may be deleted or renamed: not the computer level, no
    // root, no direct child of LOCAL_MACHINE (IsProtectedKeyPath) and no root of a
    // loaded hive. Every command that deletes or renames a key asks this one test.
    static BOOL CanModifyKeyPath(const wchar_t* path);
    // Deletes one value of the key; nothing is shown.
    BOOL DeleteValue(const wchar_t* valueName);
    // Makes BUILTIN\Administrators the owner of the key (and of its subtree when
    // recursive) and, with grantAccess, gives each key the two-entry access list
    // (Everyone read, Administrators full). Reports in the status bar; on FALSE the
    // failed call's error code is left in GetLastError. Any thread.
    static BOOL TakeOwnership(const wchar_t* path, BOOL recursive, BOOL grantAccess);

    // Hive files (EzRegHive.cpp).
    // Loads the file as a new key below USERS (when keyPath lies under USERS) or
    // LOCAL_MACHINE; keyPath receives the new key's path, also on failure.
    static BOOL LoadHive(const wchar_t* filePath, std::wstring& keyPath);
    // Saves the key and its subtree as a hive file, replacing an existing file.
    BOOL SaveHive(const wchar_t* filePath);
    // TRUE when the key is the root of a loaded hive (listed in the system's hive list).
    BOOL IsLoadedHive();
    void CloseKey() override { Close(); }

    // Copy, move and rename of keys and values (EzRegCopy.cpp). A copy that could not
    // read or write everything fails; a move or rename deletes its source only after
    // a complete copy. The name forms: a new key "%s %02d", a pasted key or loaded
    // hive "%s.%d", a pasted value ".copy" and "%s.copy.%d".
    enum : size_t { kMaxKeyNameLength = 255, kMaxValueNameLength = 16383 };
    // The reason why a new key or value may not have this name ("" when it may):
    // a key name is 1 to 255 characters without a backslash, a value name at most
    // 16,383 characters.
    static std::wstring CheckKeyName(const wchar_t* name);
    static std::wstring CheckValueName(const wchar_t* name);
    // Creates a subkey named the base, or "<base> 01" to "<base> 99", whichever is free.
    BOOL CreateUniqueSubKey(const wchar_t* baseName, std::wstring& createdName);
    // The base, or "<base>.2", "<base>.3", ..., whichever no subkey has (case ignored).
    void MakeUniqueSubKeyName(const wchar_t* baseName, std::wstring& name);
    // TRUE when a key anywhere below this one has exactly this name.
    BOOL FindSubKeyNamed(const wchar_t* name);
    // TRUE when the key at sourcePath may be pasted into this key; else the reason.
    // The complete test, on its own: creates and removes one guard key in this key
    // and walks the source's whole subtree looking for it.
    BOOL CheckCopyTarget(const wchar_t* sourcePath, std::wstring& errorText);
    // The part of that test that needs no registry call: no paste into the computer
    // level or the roots LOCAL_MACHINE and USERS, none into the source or below it
    // by its path.
    BOOL CheckCopyTargetPath(const wchar_t* sourcePath, std::wstring& errorText);
    // The usual other roads from each source to this key, with one guard key made
    // in this key for all of them: a source that is this key or one of its
    // ancestors under another root, a link or another view. A few opens per source,
    // no walk; the paste's copy finds every other road as it walks.
    BOOL CheckCopyTargetRoads(const std::vector<std::wstring>& sourcePaths, std::wstring& errorText);
    // Copies this key with its subtree to destParent\newName, merging into a key of
    // that name that exists. On failure m_lError holds the failed call's code. Each
    // key's subkey names are listed before the copy descends into any of them; a
    // walk deeper than keys can nest (a link inside the source back to the source
    // or above it) fails.
    BOOL CopyTreeTo(HKEY destParent, const wchar_t* newName);
    // Copies one value to the open key dest, under newName or (null) its own name.
    BOOL CopyValueTo(const wchar_t* valueName, HKEY dest, const wchar_t* newName);
    // Copies (or moves) the key at sourcePath into this key; a refusal goes to the
    // status bar and to refusal (when given; "" otherwise), a changed name is asked
    // about. The copy goes only into a key it makes itself: when another program
    // made a key of the chosen name meanwhile, that key is left as it is and the
    // next free name is asked about. When the free name (".2" and on added) would
    // be longer than a key name may be, nothing is asked nor copied and
    // m_strFailure says why. A failed copy is removed again through the handle it
    // made its key with, never by name, and m_strFailure says what is left of it.
    // writtenName (when given) receives the name
    // the key got here, "" when nothing was written (the user said No). The copy
    // carries the complete recursion test: a guard key made here before the copy
    // is looked for among the subkeys the copy lists; when it is met, the copy
    // stops, all of it is removed and a move keeps its source. targetChecked: the
    // caller has just run CheckCopyTargetPath and CheckCopyTargetRoads for this
    // source on this key (a drop checks its whole list before the first item is
    // pasted).
    BOOL PasteKey(const wchar_t* sourcePath, BOOL move, std::wstring* writtenName = nullptr,
                  BOOL targetChecked = FALSE, std::wstring* refusal = nullptr);
    // Copies (or moves) one value of the key at sourceKeyPath into this key;
    // writtenName receives the name it got here (".copy" forms when taken).
    BOOL PasteValue(const wchar_t* sourceKeyPath, const wchar_t* valueName, BOOL move,
                    std::wstring* writtenName = nullptr);
    // Renames a direct subkey (a copy and a delete) or a value of this key. A subkey
    // rename to a name another subkey has is FALSE with m_lError ERROR_ALREADY_EXISTS.
    // A copy that fails part-way is removed again, the old key stays whole, and
    // m_strFailure says why for the caller to show.
    BOOL RenameSubKey(const wchar_t* oldName, const wchar_t* newName);
    // A value rename (a write under the new name, then the removal of the old one as
    // DeleteValueIfUnchanged does it) and a value move say what they kept: a source
    // value that another program changed meanwhile stays, with a box that names it
    // (the result is TRUE); a source value that could not be removed is FALSE with
    // m_strFailure. A rename of a value that is gone is FALSE with m_strFailure.
    BOOL RenameValue(const wchar_t* oldName, const wchar_t* newName);
    // What became of a value that a move, a rename or an edit under a new name
    // removes from its old place.
    enum class ValueRemoval {
        Deleted,  // it still held what was copied, and went
        Gone,     // another program deleted it meanwhile
        Changed,  // it holds something else now, and stays
        Failed,   // it could not be read or deleted: m_lError, and m_strFailure says so
    };
    // Deletes the value only while it still holds this type and these bytes, read
    // again right before the delete (one read; the data itself is compared only
    // when the size is the same).
    ValueRemoval DeleteValueIfUnchanged(const wchar_t* valueName, DWORD type, const BYTE* data, DWORD size);
    // How messages name a value: "the value <name>", or the default value.
    static std::wstring DescribeValue(const wchar_t* valueName);

    // Subkey counter (EzRegCount.cpp, the messages in SubKeyCount.h).
    // Starts the worker that counts every key below path for the window; the
    // returned object owns the thread (null when it could not start).
    static std::unique_ptr<CSubKeyCount> StartSubKeyCount(HWND window, UINT message, const wchar_t* path);
    // Adds every key below this one, at every depth, to count, sending the progress
    // messages to m_hNotifyWnd (when set and while it exists) and, with final, the
    // total at the end. Each level's names are read and its key closed before the
    // level below is opened, so the walk never holds a key that would keep a hive
    // loaded. The object must be built from a path. Returns count (0 when this key
    // cannot be listed: then nothing is sent).
    int CountSubKeys(int& count, BOOL final);
    // While set, the counter's walk ends at its next key (not owned; may be null).
    const std::atomic<bool>* m_pCountStop = nullptr;

    // Why the last paste or rename failed, in words for the user; "" when it did not
    // fail or no more can be said than the write failed.
    std::wstring m_strFailure;
    // Set by a paste of several items before each key but the last: the question
    // about a taken name then also offers Cancel, which skips this key and sets
    // m_bPasteStopped so that the caller pastes no more.
    BOOL m_bOfferStop = FALSE;
    BOOL m_bPasteStopped = FALSE;

private:
    // Points m_pszPath and the root and subkey parts at m_strPath.
    void TakePath();
    // The subkey part whole, with any null characters of a counted name in it.
    std::wstring_view SubKeyText() const;
    BOOL HoldsCountedName() const;
    // Opens a path that holds a counted name: the names above it by the Win32 call,
    // the rest by the native call that takes counted names.
    BOOL OpenByCountedNames(REGSAM access);
    BOOL OpenStepwise(REGSAM access);
    // TRUE when the open key is a registry link (its link value).
    BOOL IsLinkKey();
    // DeleteSubKeys' work; the first failure's code (enumeration or a subkey's deletion).
    LONG DeleteSubKeysReportingFirstError();
    // Deletes the subtree of a subkey whose name holds a null (CountedNames.h).
    static LONG DeleteCountedNameTree(HKEY parent, const std::wstring& name);
    // Deletes the subtree of the key open in key (with the deletion's rights), then
    // the key itself through that handle; the first failure's code.
    static LONG DeleteOpenKeyTree(HKEY key);
    // DeleteUnchangedTree's work on the open key: compares its stamp and deletes what
    // below it is unchanged; TRUE when the key itself may go (m_lError as there).
    BOOL DeleteUnchangedBelow(CCopyStamps& stamps, const std::wstring& relative,
                              std::vector<std::wstring>& changed);
    // The same for a subkey whose name holds a null, deleted through its own handle;
    // error: the failed call's code, 0 when it stays because it changed.
    static BOOL DeleteUnchangedCountedNameTree(HKEY parent, const std::wstring& name, CCopyStamps& stamps,
                                               const std::wstring& relative, std::vector<std::wstring>& changed,
                                               LONG& error);
    // The intermediate key that a stepwise open leaves in m_hParent, closed with the object.
    CRegKey m_ownedParent;
    // The key itself is opened without following a registry link it may be (the
    // keys on the way to it still follow theirs): the deletion's opens.
    BOOL m_bOpenLink = FALSE;
};
