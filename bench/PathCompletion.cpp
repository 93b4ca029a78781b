// Times the completion of registry paths on a key of 100,000 subkeys, beside a plain
// enumeration of the key (one RegEnumKeyExW per name on one thread, the least any
// list of its names costs when read in the usual way):
//   - the list read whole after an expansion, as the shell reads it, the first time
//     (goal: at most 1.1 of the plain enumeration, which is the floor: the Wine
//     server answers the enumeration calls of several threads one after another,
//     measured 1.0 with four readers) and again while the key is unchanged (goal: at
//     most 0.05 of it);
//   - an edit with the registry autocomplete attached, the path typed one key at a
//     time: the key that ends the parent's path (the shell expands it and reads
//     every name) and each key typed after it (goal: none longer than 100 ms).
// Every name is offered: the number of names read is printed beside the key's.
#include "bench/BenchSupport.h"

#include <ole2.h>

#include "document/RegistryACList.h"
#include "framework/Format.h"
#include "registry/SubKeyNames.h"

#include <algorithm>
#include <vector>

namespace {

int kSubKeys = 100000;  // "/keys N" for a smaller key
constexpr int kRounds = 3;
constexpr double kFirstReadGoal = 1.1;
constexpr double kAgainGoal = 0.05;
constexpr double kKeystrokeGoalMs = 100;

// The plain enumeration: every name, one call each.
double PlainEnumeration(const std::wstring& subPath, size_t& count)
{
    HKEY key = nullptr;
    Stopwatch watch;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
        return -1;
    wchar_t name[256];
    count = 0;
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        ++count;
    }
    RegCloseKey(key);
    return watch.Seconds();
}

// An expansion read whole through the list, one text per call as the shell's
// multi-list asks.
double ReadThroughList(const std::wstring& typed, size_t& count)
{
    auto* list = new CRegistryACList(L"");
    list->AddRef();
    Stopwatch watch;
    list->Expand(typed.c_str());
    count = 0;
    for (;;) {
        LPOLESTR text = nullptr;
        ULONG fetched = 0;
        if (list->Next(1, &text, &fetched) != S_OK || fetched != 1)
            break;
        CoTaskMemFree(text);
        ++count;
    }
    const double seconds = watch.Seconds();
    list->Release();
    return seconds;
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

struct Typing {
    double expansionMs = -1;  // the key that ends the parent's path
    double slowestAfterMs = -1;  // the slowest key typed after it
};

// Types parent + "\" + tail into an emptied edit one key at a time, each key handled
// to the end (the autocomplete's work included) before the next.
Typing TypeIntoEdit(HWND edit, const std::wstring& parent, const std::wstring& tail)
{
    Typing typing;
    SetWindowTextW(edit, L"");
    Pump();
    const std::wstring text = parent + L"\\" + tail;
    for (size_t i = 0; i < text.size(); ++i) {
        Stopwatch watch;
        SendMessageW(edit, WM_CHAR, text[i], 1);
        Pump();
        const double ms = watch.Seconds() * 1000;
        if (i == parent.size())
            typing.expansionMs = ms;
        else if (i > parent.size())
            typing.slowestAfterMs = std::max(typing.slowestAfterMs, ms);
    }
    return typing;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    for (int i = 1; i + 1 < argc; ++i) {
        if (wcscmp(argv[i], L"/keys") == 0)
            kSubKeys = _wtoi(argv[i + 1]);
    }
    CBenchApp app;
    OleInitialize(nullptr);
    const std::wstring subPath = BenchKeyPath() + L"\\Wide";
    Stopwatch build;
    if (!CreateWideKey(HKEY_CURRENT_USER, subPath, kSubKeys)) {
        Print(L"Could not build the key CURRENT_USER\\%s\n", subPath.c_str());
        return 1;
    }
    Print(L"Key: %d subkeys, built in %.1f s\n", kSubKeys, build.Seconds());
    const std::wstring typed = L"HKEY_CURRENT_USER\\" + subPath + L"\\";

    HWND top = CreateWindowExW(0, L"STATIC", L"Path completion", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 300,
                               nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 660, 24, top,
                                nullptr, nullptr, nullptr);
    IAutoComplete* autoComplete = nullptr;
    if (top == nullptr || edit == nullptr || !SetupRegistryAutoComplete(&autoComplete, edit)) {
        Print(L"Could not make the edit with its autocomplete\n");
        return 1;
    }
    SetForegroundWindow(top);
    SetFocus(edit);

    std::vector<double> plain, first, again, expansion, afterKeys;
    size_t plainCount = 0, firstCount = 0, againCount = 0;
    for (int round = 0; round < kRounds; ++round) {
        plain.push_back(PlainEnumeration(subPath, plainCount));
        CSubKeyNameCache::Instance().Clear();
        first.push_back(ReadThroughList(typed, firstCount));
        again.push_back(ReadThroughList(typed, againCount));
        // The typing starts from an empty cache too: the shell's expansion reads it all.
        CSubKeyNameCache::Instance().Clear();
        const Typing typing = TypeIntoEdit(edit, L"HKEY_CURRENT_USER\\" + subPath, L"K0500");
        expansion.push_back(typing.expansionMs);
        afterKeys.push_back(typing.slowestAfterMs);
        Print(L"Round %d: plain %.3f s, list first %.3f s, again %.3f s; typed: expansion %.0f ms, slowest key "
              L"after it %.0f ms\n",
              round + 1, plain.back(), first.back(), again.back(), typing.expansionMs, typing.slowestAfterMs);
    }
    wchar_t shown[512] = L"";
    GetWindowTextW(edit, shown, 512);
    ReleaseAutoComplete(&autoComplete);
    DestroyWindow(top);
    DeleteFixtureTree(HKEY_CURRENT_USER, subPath);

    const double p = Median(plain), f = Median(first), a = Median(again);
    Print(L"Names: key %zu, offered after an expansion %zu (first) and %zu (again)%s\n", plainCount, firstCount,
          againCount, firstCount == plainCount && againCount == plainCount ? L"" : L"  <- not every name");
    Print(L"The edit shows: %s\n", shown);
    Print(L"Median plain enumeration %.3f s\n", p);
    Print(L"Expansion read whole / plain: %.3f (goal <= %.2f: %s)\n", f / p, kFirstReadGoal,
          f / p <= kFirstReadGoal ? L"met" : L"missed");
    Print(L"Same key again, unchanged / plain: %.3f (goal <= %.2f: %s)\n", a / p, kAgainGoal,
          a / p <= kAgainGoal ? L"met" : L"missed");
    const double slowest = *std::max_element(afterKeys.begin(), afterKeys.end());
    Print(L"Typing: the expansion's key %.0f ms (median; %.2f of plain), slowest key after it %.0f ms (goal <= "
          L"%.0f ms: %s)\n",
          Median(expansion), Median(expansion) / 1000 / p, slowest, kKeystrokeGoalMs,
          slowest <= kKeystrokeGoalMs ? L"met" : L"missed");
    return firstCount == plainCount ? 0 : 1;
}
