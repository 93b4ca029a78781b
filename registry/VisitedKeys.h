// CVisitedKeys: the keys a walk has gone into, known by the name the registry
// resolves for an open key. A registry link is another road to a key: the walk
// reaches the linked key under the link's path, and two links that loop inside one
// tree would make every walk that follows them grow without bound (each level
// doubling). A walk that asks before it goes into a key's subkeys goes into each
// key once, whatever links lead there, so it never grows faster than the keys
// that exist.
//
// Only keys that have subkeys need asking (a key without any multiplies nothing),
// so a walk over a tree of mostly leaf keys adds about one call per key that has
// subkeys. Safe to share between the threads of one walk.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <unordered_set>

class CVisitedKeys {
public:
    CVisitedKeys() = default;
    CVisitedKeys(const CVisitedKeys&) = delete;
    CVisitedKeys& operator=(const CVisitedKeys&) = delete;

    // TRUE the first time the walk reaches the open key, by whatever road; FALSE
    // when it has entered the same key before. A key whose name the registry does
    // not give (a predefined root's handle) always enters: the keys below it that
    // a loop passes through are then the ones that end the loop.
    BOOL Enter(HKEY key);

    // The registry's own name of the open key ("\REGISTRY\MACHINE\..."), with the
    // spelling the registry keeps; empty when it does not give one.
    static std::wstring ResolvedName(HKEY key);
    // The same name upper-cased (key names ignore case): one key, whatever road
    // opened it, gives one identity. Empty when the registry gives no name.
    static std::wstring Identity(HKEY key);

private:
    std::mutex m_lock;
    std::unordered_set<std::wstring> m_names;  // upper-cased: key names ignore case
};
