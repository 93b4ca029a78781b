// CKeyClaims: for a walk shared among threads, which road into a key counts when
// registry links make the key reachable by more than one. The single walk goes into
// a key the first time it reaches it in walk order (CVisitedKeys); threads reach
// the roads in any order, so a road that comes first in walk order takes a key
// over from a later road that reached it first. Whoever reads the walk's output in
// walk order then keeps the output of the road that holds the key and drops the
// rest: the key is listed under one path, the single walk's, whatever the timing.
//
// Only keys with subkeys are claimed (as CVisitedKeys is asked only for them).
// Safe to share between the threads of one walk.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CKeyClaims {
public:
    // A key's place in walk order: the subkey indices that lead to it from the
    // walk's start (the start's own index first). A key's subtree follows it, so
    // the order is the vectors' own: a prefix first, then index by index.
    using Order = std::vector<DWORD>;

    struct CEntry {
        Order holder;                      // the earliest road so far (under the lock)
        std::atomic<unsigned> taken{0};    // how many times a road took the key
    };

    // One road's hold on a key. A key whose name the registry does not give is held
    // by every road that reaches it (entry null), as CVisitedKeys enters it.
    struct CClaim {
        CEntry* pEntry = nullptr;
        unsigned taken = 0;
    };

    CKeyClaims() = default;
    CKeyClaims(const CKeyClaims&) = delete;
    CKeyClaims& operator=(const CKeyClaims&) = delete;

    // TRUE when the road at is the first to reach the open key, or comes before
    // the road that holds it (claim then tells the hold); FALSE when a road before
    // it in walk order holds the key.
    BOOL Claim(HKEY key, const Order& at, CClaim& claim);

    // An earlier road took the key over since the claim. Once every road before
    // this one in walk order has been walked, the answer is final.
    static bool Superseded(const CClaim& claim)
    {
        return claim.pEntry != nullptr && claim.pEntry->taken.load(std::memory_order_acquire) != claim.taken;
    }

private:
    std::mutex m_lock;
    std::unordered_map<std::wstring, CEntry> m_entries;  // by CVisitedKeys::Identity; entries never move
};
