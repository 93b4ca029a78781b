// CKeyPathWalker: goes down a key path one step at a time, each step opened
// relative to the key the previous one reached, so that testing the keys along a
// path of any length costs one registry call per piece of it, never a reopen of
// the whole path from its root. The keys are opened for READ_CONTROL only, the
// access by which the program tests that a key exists (CEzReg::KeyExists).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "framework/Handles.h"

class CKeyPathWalker {
public:
    // Starts at a root key (never closed); null gives a walker that reaches nothing.
    explicit CKeyPathWalker(HKEY root) : m_root(root) {}
    CKeyPathWalker(const CKeyPathWalker&) = delete;
    CKeyPathWalker& operator=(const CKeyPathWalker&) = delete;

    // Goes down to the key that names (one or more names joined by backslashes)
    // give below the current one. FALSE, the walker staying where it was, when
    // that key does not exist or cannot be opened.
    BOOL Descend(std::wstring_view names);
    // Whether the key that names give below the current one exists; the walker
    // stays where it is.
    BOOL Exists(std::wstring_view names) const;
    // The key reached; null for a walker without a root.
    HKEY Key() const { return m_key ? m_key.Get() : m_root; }

private:
    // Opens names below parent, in pieces of whole names that the system opens in
    // one call. Null when a piece does not exist.
    static HKEY OpenBelow(HKEY parent, std::wstring_view names);

    HKEY m_root;
    CRegKey m_key;  // the key reached below the root; empty at the root itself
};

// The length of the longest leading part of an internal key path, in whole
// names, that names an existing key: the path's own length when it exists, 0 when
// not even its root does (the computer level). Costs about one registry call per
// 260 characters of the path, and a few more inside the piece where it ends.
size_t ExistingKeyPathLength(std::wstring_view path);
