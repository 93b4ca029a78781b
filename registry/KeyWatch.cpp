#include "registry/KeyWatch.h"

namespace {

// Without this flag the system ends the watch, and signals it, when the thread that
// asked for it ends; systems that do not know the flag refuse it.
constexpr DWORD kThreadAgnostic = 0x10000000L;

}  // namespace

LONG WatchKeyChanges(HKEY key, BOOL subtree, DWORD filter, HANDLE event)
{
    const LONG result = ::RegNotifyChangeKeyValue(key, subtree, filter | kThreadAgnostic, event, TRUE);
    if (result == ERROR_SUCCESS)
        return result;
    return ::RegNotifyChangeKeyValue(key, subtree, filter, event, TRUE);
}

BOOL CKeyWatch::Start(HKEY key, BOOL subtree, DWORD filter)
{
    if (key == nullptr)
        return FALSE;
    // A root's predefined handle opens as itself, and it is the one the change
    // monitors register on: a watch neither registers on it nor closes it. The
    // current user's root has a handle of its own to be had; the other roots are
    // not watched.
    const LONG opened = key == HKEY_CURRENT_USER ? ::RegOpenCurrentUser(KEY_NOTIFY, m_key.Put())
                                                 : ::RegOpenKeyExW(key, L"", 0, KEY_NOTIFY, m_key.Put());
    if (opened != ERROR_SUCCESS || m_key.Get() == key) {
        m_key.Release();  // nothing of ours to close
        return FALSE;
    }
    return WatchKeyChanges(m_key.Get(), subtree, filter, m_changed.Get()) == ERROR_SUCCESS;
}
