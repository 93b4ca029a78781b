// Item lists on a tree of about 20,000 keys and 100,000 values, in one run:
// - copying the tree's key to the clipboard as an item list (the private format
//   and its script text) beside the script export of the same key in memory
//   (CEzReg::BuildRegText);
// - pasting that list into another key (CRegItemList::Paste: the target check and
//   the copy) beside CEzReg::CopyTreeTo of the same tree.
// Each pair runs in four rounds, the order of the paste and the copy alternating;
// the best times give the ratios.
#include "bench/BenchSupport.h"

#include "document/RegItemList.h"
#include "framework/Format.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"

#include <ole2.h>
#include <psapi.h>

#include <algorithm>

namespace {

constexpr int kFixtureKeys = 20000;
constexpr int kValuesPerKey = 5;
constexpr double kGoalRatio = 1.10;
constexpr double kMiB = 1024.0 * 1024.0;

double PeakWorkingSetMiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize / kMiB;
}

void PrintRatio(const wchar_t* what, double ours, double reference)
{
    const double ratio = ours / reference;
    Print(L"%s: ours %.3f s, reference %.3f s, ratio %.3f (goal <= %.2f: %s)\n", what, ours, reference, ratio,
          kGoalRatio, ratio <= kGoalRatio ? L"met" : L"missed");
}

}  // namespace

int wmain()
{
    OleInitialize(nullptr);
    int result = 0;
    {
        CBenchApp app;
        const std::wstring base = BenchKeyPath() + L"\\ClipboardCopy";
        const std::wstring fixture = base + L"\\Tree";
        if (!BuildFixtureTree(fixture, kFixtureKeys, kValuesPerKey)) {
            DeleteFixtureTree(HKEY_CURRENT_USER, base);
            OleUninitialize();
            return 1;
        }
        const std::wstring basePath = L"CURRENT_USER\\" + base;
        const std::wstring treePath = L"CURRENT_USER\\" + fixture;

        double bestCopy = 1e30, bestExport = 1e30, bestPaste = 1e30, bestCopyTree = 1e30;
        bool ok = true;
        for (int round = 0; round < 4 && ok; ++round) {
            Stopwatch exportWatch;
            std::wstring text;
            {
                CEzReg key(treePath);
                key.BuildRegText(text);
            }
            const double exported = exportWatch.Seconds();

            Stopwatch copyWatch;
            CRegItemList list;
            list.AddKey(treePath.c_str());
            ok = ok && list.CopyToClipboard();
            const double copied = copyWatch.Seconds();

            // Both copies go to fresh keys; their removal is not timed.
            for (const wchar_t* target : {L"\\PasteTarget", L"\\CopyTarget"})
                CreateRegKey(HKEY_CURRENT_USER, (base + target).c_str(), TRUE, nullptr, KEY_READ);
            const auto paste = [&] {
                Stopwatch watch;
                {
                    CRegItemList pasted;
                    ok = ok && pasted.GetFromClipboard(0) && pasted.Paste((basePath + L"\\PasteTarget").c_str());
                }
                return watch.Seconds();
            };
            const auto copyTreeTo = [&] {
                Stopwatch watch;
                {
                    CEzReg target(basePath + L"\\CopyTarget");
                    CEzReg source(treePath);
                    ok = ok && target.EnsureOpen(KEY_CREATE_SUB_KEY) && source.CopyTreeTo(target.m_hKey, L"Tree");
                }
                return watch.Seconds();
            };
            // Which goes first changes from round to round: the second writes into a
            // registry already larger by a whole copy.
            double pastedTime = 0, copyTree = 0;
            if (round % 2 == 0) {
                pastedTime = paste();
                copyTree = copyTreeTo();
            } else {
                copyTree = copyTreeTo();
                pastedTime = paste();
            }
            DeleteFixtureTree(HKEY_CURRENT_USER, base + L"\\PasteTarget");
            DeleteFixtureTree(HKEY_CURRENT_USER, base + L"\\CopyTarget");

            Print(L"Round %d: script export %.3f s (%.2f MiB of text), clipboard copy %.3f s, paste %.3f s, "
                  L"CopyTreeTo %.3f s\n",
                  round + 1, exported, 2.0 * text.size() / kMiB, copied, pastedTime, copyTree);
            bestExport = std::min(bestExport, exported);
            bestCopy = std::min(bestCopy, copied);
            bestPaste = std::min(bestPaste, pastedTime);
            bestCopyTree = std::min(bestCopyTree, copyTree);
        }
        OleSetClipboard(nullptr);
        DeleteFixtureTree(HKEY_CURRENT_USER, base);
        if (!ok) {
            Print(L"A copy or paste failed.\n");
            result = 1;
        } else {
            PrintRatio(L"Clipboard copy against the script export", bestCopy, bestExport);
            PrintRatio(L"Paste against CopyTreeTo", bestPaste, bestCopyTree);
            Print(L"Peak working set: %.1f MiB\n", PeakWorkingSetMiB());
        }
    }
    OleUninitialize();
    return result;
}
