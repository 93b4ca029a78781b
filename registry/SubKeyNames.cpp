#include "registry/SubKeyNames.h"

#include "registry/KeyWatch.h"
#include "registry/RegistrySeams.h"
#include "registry/SubKeyList.h"

#include <algorithm>
#include <thread>

namespace {

// Key names hold at most 255 characters.
constexpr DWORD kNameCapacity = 256;
// Threads that read a long list side by side: what the registry server answers
// at once without one reader waiting for another.
constexpr DWORD kReaders = 4;

// Names [begin, end) into names[begin..]; the index of the first one that could
// not be read (end when all were), with its code.
DWORD ReadRange(HKEY key, DWORD begin, DWORD end, CSubKeyNameList& names, LONG& result)
{
    wchar_t name[kNameCapacity];
    result = ERROR_SUCCESS;
    for (DWORD index = begin; index < end; ++index) {
        DWORD length = kNameCapacity;
        result = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS)
            return index;
        names[index].assign(name, length);
    }
    return end;
}

}  // namespace

LONG ReadAllSubKeyNames(HKEY key, DWORD count, CSubKeyNameList& names)
{
    names.assign(count, std::wstring());
    LONG result = ERROR_SUCCESS;
    DWORD reached = count;
    if (count <= kParallelNames) {
        reached = ReadRange(key, 0, count, names, result);
    } else {
        // One handle serves every thread: each reads its own range by index.
        struct CRange {
            DWORD begin;
            DWORD end;
            DWORD reached;
            LONG result;
        };
        std::vector<CRange> ranges;
        const DWORD share = (count + kReaders - 1) / kReaders;
        for (DWORD begin = 0; begin < count; begin += share)
            ranges.push_back({begin, std::min(count, begin + share), 0, ERROR_SUCCESS});
        std::vector<std::thread> readers;
        for (size_t i = 1; i < ranges.size(); ++i)
            readers.emplace_back([&, i] {
                ranges[i].reached = ReadRange(key, ranges[i].begin, ranges[i].end, names, ranges[i].result);
            });
        ranges[0].reached = ReadRange(key, ranges[0].begin, ranges[0].end, names, ranges[0].result);
        for (std::thread& reader : readers)
            reader.join();
        // The list is good up to the first range that stopped short.
        for (const CRange& range : ranges) {
            if (range.reached < range.end) {
                reached = range.reached;
                result = range.result;
                break;
            }
        }
    }
    names.resize(reached);
    // Subkeys that went while the list was read end it; that is no failure.
    if (result == ERROR_NO_MORE_ITEMS)
        result = ERROR_SUCCESS;
    if (result != ERROR_SUCCESS)
        return result;
    // Subkeys made meanwhile come after the counted ones.
    wchar_t name[kNameCapacity];
    for (DWORD index = reached;; ++index) {
        DWORD length = kNameCapacity;
        const LONG more = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (more == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (more != ERROR_SUCCESS)
            return more;
        names.emplace_back(name, length);
    }
}

std::shared_ptr<const CSubKeyNameList> CSubKeyNameCache::Get(HKEY key, const std::wstring& path)
{
    DWORD subKeys = 0;
    FILETIME lastWrite = {};
    if (key == nullptr || seams::g_pfnRegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr, &lastWrite) != ERROR_SUCCESS)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            // The path as typed and parsed: a key reached under another spelling is
            // simply read again.
            if (it->strPath != path)
                continue;
            if (!it->watch->Changed() && it->nSubKeys == subKeys && SameLastWrite(it->ftLastWrite, lastWrite)) {
                std::rotate(m_entries.begin(), it, it + 1);
                return m_entries.front().names;
            }
            m_entries.erase(it);
            break;
        }
    }
    // Watched from before the first name is read: a subkey created, deleted or renamed
    // at any time after that shows in the watch.
    auto watch = std::make_shared<CKeyWatch>();
    const BOOL watched = watch->Start(key, TRUE, REG_NOTIFY_CHANGE_NAME);
    auto names = std::make_shared<CSubKeyNameList>();
    if (ReadAllSubKeyNames(key, subKeys, *names) != ERROR_SUCCESS)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_nReads;
    // A list that changed while it was read is used once and not kept.
    if (watched && !watch->Changed()) {
        m_entries.insert(m_entries.begin(), CEntry{path, subKeys, lastWrite, names, std::move(watch)});
        if (m_entries.size() > kKeptLists)
            m_entries.pop_back();
    }
    return names;
}

void CSubKeyNameCache::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.clear();
    m_nReads.store(0);
}

CSubKeyNameCache& CSubKeyNameCache::Instance()
{
    static CSubKeyNameCache cache;
    return cache;
}
