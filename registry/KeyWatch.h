// CKeyWatch: a key watched for changes through a handle of its own, so that whether
// it changed since the watch began can be asked at any time without a call to the
// registry (the event is looked at, nothing more).
#pragma once

#include <windows.h>

#include "framework/Handles.h"
#include "framework/Thread.h"

// Asks the registry to signal the event at the next change to the key (its subtree
// too when asked) that the filter names, for as long as the handle stays open, even
// after the asking thread has ended where the system can. A system error code.
LONG WatchKeyChanges(HKEY key, BOOL subtree, DWORD filter, HANDLE event);

class CKeyWatch {
public:
    CKeyWatch() = default;
    CKeyWatch(const CKeyWatch&) = delete;
    CKeyWatch& operator=(const CKeyWatch&) = delete;

    // Watches the key that key stands for through a new handle opened from it, so
    // that the caller may close its own. FALSE when the key cannot be watched, which
    // includes every root but the current user's (see KeyWatch.cpp).
    BOOL Start(HKEY key, BOOL subtree, DWORD filter);
    // Something the filter names changed since Start; TRUE too when the watch ended
    // early (the registry signals that alike).
    BOOL Changed() const { return m_changed.IsSet(); }

private:
    CRegKey m_key;
    CEvent m_changed{FALSE, TRUE};
};
