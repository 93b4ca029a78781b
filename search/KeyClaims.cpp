/*
 * Records, under one lock, which road in walk order holds each named key; a road earlier in walk
 * order takes a key over by raising its count.
 */
#include "search/KeyClaims.h"

#include "registry/VisitedKeys.h"

BOOL CKeyClaims::Claim(HKEY key, const Order& at, CClaim& claim)
{
    claim = CClaim();
    std::wstring name = CVisitedKeys::Identity(key);
    if (name.empty())
        return TRUE;
    std::lock_guard<std::mutex> lock(m_lock);
    auto [it, added] = m_entries.try_emplace(std::move(name));
    CEntry& entry = it->second;
    // A later or equal road loses; for example, at {0,1,5} sorts before holder {0,2}, so it takes
    // the key over.
    if (!added && !(at < entry.holder))
        return FALSE;
    entry.holder = at;
    claim.pEntry = &entry;
    // The raised count no longer matches the earlier road's claim, so Superseded reports that road
    // as taken over.
    claim.taken = entry.taken.fetch_add(1, std::memory_order_acq_rel) + 1;
    return TRUE;
}
