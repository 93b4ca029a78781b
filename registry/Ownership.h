// Privileges of the process and the owner and access list of registry keys:
// the switch that every operation needing a special right goes through, the
// per-key work of taking ownership, and the guarded take-over that lets a denied
// deletion be tried once more without losing the keys' security if it still fails.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "framework/Handles.h"

class CVisitedKeys;

// Sets one privilege of the process token to the requested state. The token is
// shared by every thread, so the uses are counted under a lock: enabling returns
// TRUE when the caller now holds a use (it enabled the privilege, or another
// caller had already enabled it through this function) and must call it again
// with FALSE afterwards; the privilege is switched off only when the last use
// ends. Enabling a privilege that was enabled before this program touched it
// returns FALSE, and the privilege stays on. FALSE with GetLastError set when the
// token does not hold the privilege (ERROR_NOT_ALL_ASSIGNED) or a call fails.
BOOL SetPrivilege(const wchar_t* name, BOOL enable);

// Whether the privilege is enabled in the process token now (tests and checks).
BOOL IsPrivilegeEnabled(const wchar_t* name);

// Holds a use of each named privilege for its lifetime, taken in the order given
// and given back in the same order (the hive operations release the restore
// privilege first). Release() gives them back early, keeping GetLastError.
class CPrivilegeScope {
public:
    explicit CPrivilegeScope(std::initializer_list<const wchar_t*> names);
    ~CPrivilegeScope();
    CPrivilegeScope(const CPrivilegeScope&) = delete;
    CPrivilegeScope& operator=(const CPrivilegeScope&) = delete;
    void Release();

private:
    std::vector<const wchar_t*> m_held;
};

// Shows a text on the main window's status bar (WM_SETMESSAGESTRING, sent, so a
// worker thread never touches the window itself). Nothing without a main window.
void SetStatusText(const std::wstring& text);

// The per-key work of CEzReg::TakeOwnership: sets the owner and, when acl is
// given, replaces the key's access list; with recursive, the same for every key
// below it, depth first. The first failure ends the walk with FALSE and its code
// in GetLastError; a key whose subkeys cannot be listed counts as done.
BOOL SetKeyOwnerAndDacl(const wchar_t* path, BOOL recursive, PACL acl, PSID owner);

// The take-over of a key tree whose deletion was denied. Each key's owner and
// access list are saved before they are changed; the key then belongs to
// BUILTIN\Administrators, which alone is granted what a deletion needs (delete,
// read, list subkeys). Nobody else gains any access. Restore() puts every key
// that still exists back as it was.
class CDeleteTakeover {
public:
    CDeleteTakeover() = default;
    ~CDeleteTakeover() = default;
    CDeleteTakeover(const CDeleteTakeover&) = delete;
    CDeleteTakeover& operator=(const CDeleteTakeover&) = delete;

    // Takes the key and its subtree over. FALSE (code in GetLastError) after
    // restoring whatever it had already changed.
    BOOL Take(const std::wstring& path);
    // Gives every saved key its owner and access list back, subkeys first. Keys
    // deleted meanwhile are passed over. FALSE when any existing key could not be
    // restored.
    BOOL Restore();

private:
    struct SavedSecurity {
        std::wstring path;
        CLocalMem descriptor;  // owns owner and dacl
        PSID owner = nullptr;
        PACL dacl = nullptr;
        BOOL daclProtected = FALSE;
    };
    // One key and its subtree; the first failure's code. depth: the key's below the
    // first key; the walk goes no deeper than keys can nest, and into each key with
    // subkeys once, whatever links lead there.
    DWORD TakeKey(const std::wstring& path, PSID admins, PACL acl, CVisitedKeys& visited, size_t depth = 0);

    std::vector<SavedSecurity> m_saved;
};
