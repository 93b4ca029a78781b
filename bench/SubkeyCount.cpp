// Counts the keys of a tree of about 20,000 keys with the key properties page's
// worker (to its final message) and with a plain recursive count through the
// registry functions (open each subkey below its parent, list it, close it), in
// alternating order, several rounds. Both make the same registry calls, so the
// medians must be about equal: the worker reads each level's names and closes the
// key before it goes deeper (so that it never keeps a hive loaded) and checks its
// window at each multiple of 4321, but adds no call.
#include "bench/BenchSupport.h"

#include "registry/EzReg.h"
#include "registry/SubKeyCount.h"

#include <vector>

namespace {

constexpr int kFixtureKeys = 20000;
constexpr int kRounds = 9;
constexpr double kGoalRatio = 1.05;
constexpr UINT kCountMessage = WM_USER + 22;

void CountPlain(HKEY parent, const wchar_t* subKey, int& count)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, subKey, 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    wchar_t name[260];
    for (DWORD index = 0;; ++index) {
        DWORD capacity = 260;
        if (RegEnumKeyExW(key, index, name, &capacity, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        ++count;
        CountPlain(key, name, count);
    }
    RegCloseKey(key);
}

// The worker's messages: the last total seen, and whether the final one came.
struct Received {
    int total = -1;
    int progress = 0;
    bool final = false;
};

LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kCountMessage) {
        auto* received = reinterpret_cast<Received*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        received->total = static_cast<int>(wParam);
        if (lParam == 0)
            received->final = true;
        else
            ++received->progress;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The worker's count, from its start to its end (after the final message).
double MeasureWorker(const std::wstring& path, Received& received)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &ReceiverProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SubkeyCountBench";
    static const ATOM atom = RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
    Stopwatch watch;
    {
        auto counter = CEzReg::StartSubKeyCount(window, kCountMessage, path.c_str());
        // Ends with the thread; the wait serves the messages the worker sends.
        if (counter != nullptr)
            counter->Wait(INFINITE);
    }
    const double seconds = watch.Seconds();
    DestroyWindow(window);
    return seconds;
}

}  // namespace

int wmain()
{
    CBenchApp app;
    const std::wstring fixture = BenchKeyPath() + L"\\SubkeyCount";
    if (!BuildFixtureTree(fixture, kFixtureKeys, 0))
        return 1;
    const int expected = static_cast<int>(FixtureKeyCount(kFixtureKeys)) - 1;  // the start key is not counted

    std::vector<double> worker;
    std::vector<double> plain;
    bool same = true;
    for (int round = 0; round < kRounds; ++round) {
        double times[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                Received received;
                times[0] = MeasureWorker(L"CURRENT_USER\\" + fixture, received);
                same = same && received.final && received.total == expected;
            } else {
                int count = 0;
                Stopwatch watch;
                CountPlain(HKEY_CURRENT_USER, fixture.c_str(), count);
                times[1] = watch.Seconds();
                same = same && count == expected;
            }
        }
        Print(L"Round %d: worker %.3f s, plain %.3f s\n", round + 1, times[0], times[1]);
        worker.push_back(times[0]);
        plain.push_back(times[1]);
    }
    DeleteFixtureTree(HKEY_CURRENT_USER, fixture);

    const double ratio = Median(worker) / Median(plain);
    Print(L"Keys counted: %d\nMedian worker count: %.3f s\nMedian plain count: %.3f s\n"
          L"Ratio worker/plain: %.3f (goal <= %.2f: %s)\n",
          expected, Median(worker), Median(plain), ratio, kGoalRatio, ratio <= kGoalRatio ? L"met" : L"missed");
    if (!same) {
        Print(L"The two counts differ, or the worker sent no final total.\n");
        return 1;
    }
    return 0;
}
