// Walks a tree of about 20,000 keys and 100,000 values through CEzReg and through
// the plain registry functions making the same calls (open, enumerate values with
// their data, enumerate subkeys, close), twice each. Every registry call costs a
// trip to the Wine server, so the two times must be about equal: CEzReg may add
// bookkeeping, never a call.
#include "bench/BenchSupport.h"

#include "registry/EzReg.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kFixtureKeys = 20000;
constexpr int kValuesPerKey = 5;
constexpr double kGoalRatio = 1.10;
constexpr int kFullDepth = 64;

struct WalkCounts {
    ULONGLONG keys = 0;
    ULONGLONG values = 0;
    ULONGLONG dataBytes = 0;
};

// Each walk reads a key and, while depth is left, its subkeys' subtrees.
void WalkWithEzReg(const std::wstring& path, int depth, WalkCounts& counts)
{
    CEzReg key(path);
    // Both rights at once, so that values and subkeys are read through one handle.
    if (!key.EnsureOpen(KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS))
        return;
    ++counts.keys;
    for (BOOL more = key.FirstValue(); more; more = key.NextValue()) {
        ++counts.values;
        counts.dataBytes += key.m_dwDataSize;
    }
    for (BOOL more = key.FirstSubKey(); more; more = key.NextSubKey()) {
        if (depth > 0)
            WalkWithEzReg(path + L"\\" + key.m_szSubKeyName, depth - 1, counts);
    }
}

void WalkPlain(HKEY root, const std::wstring& subPath, int depth, WalkCounts& counts)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subPath.c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return;
    ++counts.keys;
    BYTE inlineData[260];
    std::vector<BYTE> heapData;
    BYTE* data = inlineData;
    DWORD capacity = sizeof(inlineData);
    wchar_t name[512];
    for (DWORD index = 0;; ++index) {
        DWORD nameCapacity = 512;
        DWORD type = 0;
        DWORD size = capacity;
        LONG result = RegEnumValueW(key, index, name, &nameCapacity, nullptr, &type, data, &size);
        if (result == ERROR_MORE_DATA) {
            heapData.resize(size + 4);
            data = heapData.data();
            capacity = size + 4;
            nameCapacity = 512;
            size = capacity;
            result = RegEnumValueW(key, index, name, &nameCapacity, nullptr, &type, data, &size);
        }
        if (result != ERROR_SUCCESS)
            break;
        ++counts.values;
        counts.dataBytes += size;
    }
    wchar_t subKey[260];
    for (DWORD index = 0;; ++index) {
        DWORD nameCapacity = 260;
        if (RegEnumKeyExW(key, index, subKey, &nameCapacity, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (depth > 0)
            WalkPlain(root, subPath + L"\\" + subKey, depth - 1, counts);
    }
    RegCloseKey(key);
}

bool SameCounts(const WalkCounts& a, const WalkCounts& b)
{
    return a.keys == b.keys && a.values == b.values && a.dataBytes == b.dataBytes;
}

enum Method { kPlain, kEzReg, kMethodCount };

void Walk(Method method, const std::wstring& subPath, int depth, WalkCounts& counts)
{
    if (method == kPlain)
        WalkPlain(HKEY_CURRENT_USER, subPath, depth, counts);
    else
        WalkWithEzReg(L"CURRENT_USER\\" + subPath, depth, counts);
}

std::vector<std::wstring> SubKeyNames(const std::wstring& subPath)
{
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
        return names;
    wchar_t name[260];
    DWORD capacity = 260;
    for (DWORD i = 0; RegEnumKeyExW(key, i, name, &capacity, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, capacity = 260)
        names.push_back(name);
    RegCloseKey(key);
    return names;
}

struct Round {
    double seconds[kMethodCount] = {};
    WalkCounts counts[kMethodCount];
};

// One round walks the whole fixture with each method, piece by piece: the top key
// alone, then each group's subtree, with the method that goes first changing from
// piece to piece, so that a change of load on the machine weighs on both alike.
Round WalkRound(const std::wstring& fixture, const std::vector<std::wstring>& groups, int roundIndex)
{
    Round round;
    for (size_t piece = 0; piece <= groups.size(); ++piece) {
        const std::wstring subPath = piece == 0 ? fixture : fixture + L"\\" + groups[piece - 1];
        const int depth = piece == 0 ? 0 : kFullDepth;
        for (int turn = 0; turn < kMethodCount; ++turn) {
            const Method method = static_cast<Method>((piece + static_cast<size_t>(roundIndex + turn)) % kMethodCount);
            Stopwatch watch;
            Walk(method, subPath, depth, round.counts[method]);
            round.seconds[method] += watch.Seconds();
        }
    }
    return round;
}

}  // namespace

int wmain()
{
    CBenchApp app;
    const std::wstring fixture = BenchKeyPath() + L"\\RegWalk";

    if (!BuildFixtureTree(fixture, kFixtureKeys, kValuesPerKey))
        return 1;

    const std::vector<std::wstring> groups = SubKeyNames(fixture);
    double best[kMethodCount] = {1e30, 1e30};
    Round round;
    for (int r = 0; r < 2; ++r) {
        round = WalkRound(fixture, groups, r);
        Print(L"Round %d: plain %.3f s, CEzReg %.3f s\n", r + 1, round.seconds[kPlain], round.seconds[kEzReg]);
        for (int m = 0; m < kMethodCount; ++m)
            best[m] = std::min(best[m], round.seconds[m]);
    }
    DeleteFixtureTree(HKEY_CURRENT_USER, fixture);

    const WalkCounts& plain = round.counts[kPlain];
    const WalkCounts& ez = round.counts[kEzReg];
    Print(L"Keys seen: %I64u (plain %I64u), values seen: %I64u (plain %I64u), data bytes: %I64u\n", ez.keys,
          plain.keys, ez.values, plain.values, ez.dataBytes);
    const double ratio = best[kEzReg] / best[kPlain];
    Print(L"Best plain walk: %.3f s\nBest CEzReg walk: %.3f s\nRatio CEzReg/plain: %.3f (goal <= %.2f: %s)\n",
          best[kPlain], best[kEzReg], ratio, kGoalRatio, ratio <= kGoalRatio ? L"met" : L"missed");
    if (!SameCounts(plain, ez) || plain.keys != FixtureKeyCount(kFixtureKeys) ||
        plain.values != FixtureValueCount(kFixtureKeys, kValuesPerKey)) {
        Print(L"The two walks saw different trees.\n");
        return 1;
    }
    return 0;
}
