// Drops a key of a tree of about 20,000 keys and 100,000 values onto another key
// (a copy, through CVestuDoc::DropItems as the tree's drop does: the target check of
// the whole list, the question, answered Yes here, and the paste) beside
// CEzReg::CopyTreeTo of the same tree, in the same run. Which goes first changes from
// round to round; the medians over the rounds give the ratio. The checks the drop
// makes before it copies (CRegItemList::CanDropOn: the checks by name and a few
// opens for the usual other roads, with one guard key in the target) are timed
// alone as well; the complete recursion test rides on the copy's own walk.
#include "bench/BenchSupport.h"

#include "document/RegItemList.h"
#include "document/VestuDoc.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"

#include <ole2.h>

#include <vector>

namespace {

constexpr int kFixtureKeys = 20000;
constexpr int kValuesPerKey = 5;
constexpr int kRounds = 5;
constexpr double kGoalRatio = 1.10;

}  // namespace

int wmain()
{
    OleInitialize(nullptr);
    int result = 0;
    {
        CBenchApp app;
        // The drop's question is answered Yes; any other box would be a failure.
        int otherBoxes = 0;
        MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& request) {
            if ((request.type & MB_TYPEMASK) == MB_YESNO)
                return IDYES;
            ++otherBoxes;
            return IDOK;
        });
        const std::wstring base = BenchKeyPath() + L"\\DropCopy";
        const std::wstring fixture = base + L"\\Tree";
        if (!BuildFixtureTree(fixture, kFixtureKeys, kValuesPerKey)) {
            DeleteFixtureTree(HKEY_CURRENT_USER, base);
            OleUninitialize();
            return 1;
        }
        const std::wstring basePath = L"CURRENT_USER\\" + base;
        const std::wstring treePath = L"CURRENT_USER\\" + fixture;

        CVestuDoc document(L"");
        std::vector<double> drops, copies, checks;
        bool ok = true;
        for (int round = 0; round < kRounds && ok; ++round) {
            for (const wchar_t* target : {L"\\DropTarget", L"\\CopyTarget"})
                CreateRegKey(HKEY_CURRENT_USER, (base + target).c_str(), TRUE, nullptr, KEY_READ);
            double dropped = 0, copied = 0;
            for (int turn = 0; turn < 2 && ok; ++turn) {
                if ((round + turn) % 2 == 0) {
                    Stopwatch watch;
                    CRegItemList list;
                    list.AddKey(treePath.c_str());
                    ok = document.DropItems(list, (basePath + L"\\DropTarget").c_str(), FALSE) != FALSE;
                    dropped = watch.Seconds();
                } else {
                    Stopwatch watch;
                    CEzReg target(basePath + L"\\CopyTarget");
                    CEzReg source(treePath);
                    ok = target.EnsureOpen(KEY_CREATE_SUB_KEY) && source.CopyTreeTo(target.m_hKey, L"Tree");
                    copied = watch.Seconds();
                }
            }
            {
                Stopwatch watch;
                CRegItemList list;
                list.AddKey(treePath.c_str());
                std::wstring refusal;
                ok = ok && list.CanDropOn((basePath + L"\\CopyTarget").c_str(), refusal);
                checks.push_back(watch.Seconds());
            }
            ok = ok && otherBoxes == 0;
            // Removal is not timed.
            DeleteFixtureTree(HKEY_CURRENT_USER, base + L"\\DropTarget");
            DeleteFixtureTree(HKEY_CURRENT_USER, base + L"\\CopyTarget");
            Print(L"Round %d: drop %.3f s, CopyTreeTo %.3f s, checks before the copy %.4f s\n", round + 1, dropped,
                  copied, checks.back());
            drops.push_back(dropped);
            copies.push_back(copied);
        }
        DeleteFixtureTree(HKEY_CURRENT_USER, base);
        if (!ok) {
            Print(L"A drop or copy failed (%d unexpected boxes).\n", otherBoxes);
            result = 1;
        } else {
            const double drop = Median(drops), copy = Median(copies);
            const double ratio = drop / copy;
            Print(L"Drop against CopyTreeTo: drop %.3f s, CopyTreeTo %.3f s (medians), ratio %.3f (goal <= %.2f: %s)\n",
                  drop, copy, ratio, kGoalRatio, ratio <= kGoalRatio ? L"met" : L"missed");
            Print(L"Checks before the copy alone: %.4f s (median), %.2f%% of CopyTreeTo\n", Median(checks),
                  100.0 * Median(checks) / copy);
        }
        SetMessageBoxHandler(std::move(previous));
    }
    OleUninitialize();
    return result;
}
