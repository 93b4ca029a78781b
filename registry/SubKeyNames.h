// The subkey names of one key, read whole, and the most recent such lists kept
// for reuse while their keys stay as they were.
//
// Path completion offers every name of the key typed so far, and the shell reads
// the whole list at each expansion: under Wine a name costs one call to the
// registry server (about 40 us), so a key of 100,000 subkeys (CLSID on a real
// system holds tens of thousands) costs seconds. A long list is read on a few
// threads side by side, for a registry that answers them at once (Wine's server
// answers them one after another: no gain there, no loss), and a list already
// read is handed out again as long as its key is unchanged: one call instead of
// the whole list. Unchanged means that no subkey was created, deleted or renamed
// below it since the list began to be read, which a watch on the key tells (a
// rename moves neither the parent's subkey count nor its last-write time), and
// that its count and last-write time are as they were.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CKeyWatch;

using CSubKeyNameList = std::vector<std::wstring>;

// Every subkey name of an open key (opened with KEY_ENUMERATE_SUB_KEYS), in
// enumeration order; count is the number of subkeys the key reported. Above
// kParallelNames names the index range is shared among a few threads. The list
// ends where the key ends when subkeys go meanwhile. ERROR_SUCCESS or the code of
// a failed call (the list then holds what was read before it, in order).
constexpr DWORD kParallelNames = 2048;
LONG ReadAllSubKeyNames(HKEY key, DWORD count, CSubKeyNameList& names);

class CSubKeyNameCache {
public:
    // The names of the key (opened with KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)
    // at path: the kept list when the key is unchanged, else read now. Null when
    // the key cannot be queried or read. A list is kept only when its key can be
    // watched: the roots other than the current user's are read at every call.
    std::shared_ptr<const CSubKeyNameList> Get(HKEY key, const std::wstring& path);
    // Lists read from the registry so far (not handed out again).
    int ReadCount() const { return m_nReads.load(); }
    void Clear();

    // The one cache of the process.
    static CSubKeyNameCache& Instance();

private:
    struct CEntry {
        std::wstring strPath;
        DWORD nSubKeys = 0;
        FILETIME ftLastWrite = {};
        std::shared_ptr<const CSubKeyNameList> names;
        std::shared_ptr<const CKeyWatch> watch;  // started before the names were read
    };
    // A few keys: the one being typed in and those just left.
    static constexpr size_t kKeptLists = 4;

    std::mutex m_lock;
    std::vector<CEntry> m_entries;  // most recent first
    std::atomic<int> m_nReads{0};
};
