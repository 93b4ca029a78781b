// Opening the value editor on values of growing size: the time from the Properties
// call (CVestuDoc::EditValue) until the dialog is on screen and has taken its
// entries, and the process's peak memory after each size. The dialog is then
// cancelled, so nothing is written. A value's opening should cost in proportion to
// what the dialog shows, not to the size of its data.
#include "bench/BenchSupport.h"

#include <psapi.h>

#include <vector>

#include "document/ValueDlg.h"
#include "document/VestuDoc.h"
#include "framework/Dialog.h"
#include "framework/Format.h"

namespace {

constexpr int kRounds = 3;

struct Sample {
    DWORD type;
    DWORD size;
};

BOOL WriteValue(const std::wstring& subPath, DWORD type, DWORD size)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    std::vector<BYTE> data(size);
    for (DWORD i = 0; i < size; ++i)
        data[i] = static_cast<BYTE>(type == REG_SZ ? (i % 2 == 0 ? 'a' + i / 2 % 26 : 0) : i * 7);
    if (type == REG_SZ && size >= 2)
        data[size - 1] = data[size - 2] = 0;
    const BOOL ok = RegSetValueExW(key, L"long", 0, type, data.data(), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return -1;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

}  // namespace

int wmain()
{
    CBenchApp app;
    const std::wstring subPath = BenchKeyPath() + L"\\LongValue";
    const std::wstring path = L"CURRENT_USER\\" + subPath;
    CVestuDoc doc(path.c_str());
    const Sample samples[] = {
        {REG_BINARY, 1024},           {REG_BINARY, 100 * 1024},     {REG_BINARY, 1024 * 1024},
        {REG_BINARY, 10 * 1024 * 1024}, {REG_SZ, 10 * 1024 * 1024},
    };
    for (const Sample& sample : samples) {
        if (!WriteValue(subPath, sample.type, sample.size)) {
            Print(L"Could not write the value.\n");
            return 1;
        }
        double best = -1;
        size_t shownLength = 0;
        for (int round = 0; round < kRounds; ++round) {
            Stopwatch watch;
            double seconds = -1;
            SetDialogShownHandler([&](CDialog& dialog) {
                seconds = watch.Seconds();
                shownLength = static_cast<size_t>(GetWindowTextLengthW(
                    dialog.GetDlgItem(sample.type == REG_MULTI_SZ ? IDC_VALUE_MULTI_TEXT : IDC_VALUE_TEXT)));
                dialog.EndDialog(IDCANCEL);
            });
            std::wstring name, text;
            DWORD type = 0;
            doc.EditValue(path.c_str(), L"long", name, text, type);
            SetDialogShownHandler(nullptr);
            if (best < 0 || (seconds >= 0 && seconds < best))
                best = seconds;
        }
        Print(L"%s of %u bytes: editor open in %.3f s (best of %d), %u characters shown, peak %.0f MB\n",
              sample.type == REG_SZ ? L"REG_SZ" : L"REG_BINARY", sample.size, best, kRounds,
              static_cast<unsigned>(shownLength), PeakMegabytes());
    }
    return 0;
}
