// Times the invalid-CLSID scan over a fixture of 5,000 classes, a tenth of them
// with a missing server file and a ProgID that names its class back, and prints
// the time per class. Beside it, a plain loop makes the calls any such scan must
// make (open the server key, read its default value, look for the file; for a
// broken class also the search path and the reference keys), so that the scan's
// own cost shows as a ratio. The medians of five rounds, in turns, are compared.
#include "bench/BenchSupport.h"

#include <commctrl.h>
#include <shlwapi.h>

#include "framework/Format.h"
#include "framework/Ids.h"
#include "framework/Wnd.h"
#include "search/ClsidScan.h"
#include "search/RegFindView.h"

#include <vector>

namespace {

constexpr int kClasses = 5000;
constexpr int kBrokenEvery = 10;
constexpr int kRounds = 5;

std::wstring ClassId(int n)
{
    return Format(L"{%08X-0000-4000-8000-62656E636821}", n);
}

// fixture\CLSID\<id>\InprocServer32 = an existing file, or for every tenth class a
// missing one with fixture\CLSID\<id>\ProgID = Bench.Class.<n> and
// fixture\Bench.Class.<n>\CLSID = <id>.
BOOL BuildFixture(const std::wstring& fixture, const std::wstring& existing)
{
    for (int n = 0; n < kClasses; ++n) {
        const std::wstring clsid = ClassId(n);
        const std::wstring classKey = fixture + L"\\CLSID\\" + clsid;
        const bool broken = n % kBrokenEvery == 0;
        const std::wstring server = broken ? L"C:\\tolvaren-bench-missing\\" + clsid + L".dll" : existing;
        auto set = [](const std::wstring& key, const std::wstring& text) {
            return ::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, text.c_str(),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        };
        if (!set(classKey + L"\\InprocServer32", server))
            return FALSE;
        if (broken) {
            const std::wstring progId = Format(L"Bench.Class.%d", n);
            if (!set(classKey + L"\\ProgID", progId) || !set(fixture + L"\\" + progId + L"\\CLSID", clsid))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL ReadDefault(HKEY parent, const std::wstring& subKey, std::wstring& text)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(parent, subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return FALSE;
    wchar_t data[1024] = L"";
    DWORD size = sizeof(data) - sizeof(wchar_t);
    const LONG result = ::RegQueryValueExW(key, L"", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    text.assign(data);
    return result == ERROR_SUCCESS;
}

// The plain loop: the calls of the scan without its rows; the broken classes found.
int PlainScan(const std::wstring& fixture)
{
    HKEY classes = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, (fixture + L"\\CLSID").c_str(), 0,
                        KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, &classes) != ERROR_SUCCESS)
        return -1;
    int broken = 0;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (::RegEnumKeyExW(classes, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::wstring server;
        if (!ReadDefault(classes, std::wstring(name) + L"\\InprocServer32", server) ||
            ::PathFileExistsW(server.c_str()))
            continue;
        wchar_t copy[MAX_PATH] = L"";
        wcsncpy_s(copy, MAX_PATH, server.c_str(), _TRUNCATE);
        if (::PathFindOnPathW(copy, nullptr))
            continue;
        ++broken;
        std::wstring progId, back, typeLib;
        if (ReadDefault(classes, std::wstring(name) + L"\\ProgID", progId))
            ReadDefault(HKEY_CURRENT_USER, fixture + L"\\" + progId + L"\\CLSID", back);
        ReadDefault(classes, std::wstring(name) + L"\\TypeLib", typeLib);
    }
    ::RegCloseKey(classes);
    return broken;
}


// The scan through the pane, rows shown; its seconds, and the rows listed.
double RunScan(CRegFindView& pane, const CClsidScanRoots& roots, int& rows)
{
    Stopwatch watch;
    pane.StartInvalidClsidScan(roots);
    while (pane.IsSearchRunning()) {
        const HANDLE idle = pane.m_evIdle.Get();
        ::MsgWaitForMultipleObjects(1, &idle, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    pane.StopAndWaitForWorker();
    const double seconds = watch.Seconds();
    rows = static_cast<int>(::SendMessageW(pane.m_hWnd, LVM_GETITEMCOUNT, 0, 0));
    return seconds;
}

}  // namespace

// "/hidden" keeps the pane off the screen (the rows then cost no painting).
int wmain(int argc, wchar_t** argv)
{
    const bool hidden = argc > 1 && wcscmp(argv[1], L"/hidden") == 0;
    CBenchApp app;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    const std::wstring fixture = BenchKeyPath() + L"\\ClsidScan";
    wchar_t system[MAX_PATH] = L"";
    ::GetSystemDirectoryW(system, MAX_PATH);

    Stopwatch build;
    if (!BuildFixture(fixture, std::wstring(system) + L"\\kernel32.dll")) {
        Print(L"Could not build the fixture below CURRENT_USER\\%s\n", fixture.c_str());
        return 1;
    }
    Print(L"Fixture: %d classes, %d with a missing server and a ProgID, built in %.1f s\n", kClasses,
          kClasses / kBrokenEvery, build.Seconds());

    CBenchMainWnd main;
    if (!main.Create(L"scan benchmark"))
        return 1;
    app.m_pMainWnd = &main;
    CRegFindView* pane = new CRegFindView;
    RECT rect = {0, 0, 980, 660};
    if (!pane->Create(WS_CHILD | WS_VISIBLE, rect, main.m_hWnd, 1, nullptr))
        return 1;
    pane->OnInitialUpdate();
    if (hidden)
        ::ShowWindow(main.m_hWnd, SW_HIDE);

    CClsidScanRoots roots;
    roots.classKeys = {L"CURRENT_USER\\" + fixture + L"\\CLSID"};
    roots.classesRoot = L"CURRENT_USER\\" + fixture;

    std::vector<double> scans, plains;
    int rows = 0;
    int broken = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto scan = [&] { scans.push_back(RunScan(*pane, roots, rows)); };
        auto plain = [&] {
            Stopwatch watch;
            broken = PlainScan(fixture);
            plains.push_back(watch.Seconds());
        };
        if (round % 2 == 0) {
            scan();
            plain();
        } else {
            plain();
            scan();
        }
    }
    Print(L"Last status text: %s\n", main.m_lastText.c_str());
    ::DestroyWindow(pane->m_hWnd);
    main.DestroyWindow();
    app.m_pMainWnd = nullptr;
    DeleteFixtureTree(HKEY_CURRENT_USER, fixture);

    const double s = Median(scans), p = Median(plains);
    Print(L"Rows: %d (expected %d: each broken class and its ProgID); plain loop found %d broken\n", rows,
          2 * kClasses / kBrokenEvery, broken);
    Print(L"Median scan %.3f s = %.1f us per class; plain loop %.3f s = %.1f us per class\n", s, s * 1e6 / kClasses,
          p, p * 1e6 / kClasses);
    Print(L"Scan / plain loop: %.3f\n", s / p);
    return rows == 2 * kClasses / kBrokenEvery ? 0 : 1;
}
