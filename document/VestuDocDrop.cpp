// CVestuDoc: item lists dropped or pasted on a key.
#include "document/VestuDoc.h"

#include "core/Log.h"
#include "core/Utility.h"
#include "document/RegItemList.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "res/resource.h"

BOOL CVestuDoc::DropItems(CRegItemList& list, const wchar_t* targetKey, BOOL move, BOOL ask)
{
    list.SetMove(move);
    const wchar_t* target = targetKey != nullptr ? targetKey : L"";
    std::wstring errorText;
    // Every paste and every drop passes this one test of its target first.
    if (!list.CanDropOn(target, errorText)) {
        // An empty list has nothing to refuse with and nothing to paste.
        if (!errorText.empty())
            AfxMessageBox(errorText, MB_OK);
        return FALSE;
    }
    if (ask && !AskYesNo(Format(L"%s %s\n\nto\n\n\"%s\"?", move ? L"Move" : L"Copy", list.GetDescription().c_str(),
                                target)))
        return FALSE;
    // CanDropOn checked every key against the target a moment ago, but for the
    // roads only a walk of the key finds: each key's copy walks it and refuses.
    if (list.Paste(target, TRUE))
        return TRUE;
    // Some items may have gone through: say how many did not before the reason.
    if (list.GetPasteFailures() < list.GetCount() - list.GetPasteSkipped())
        AfxMessageBox(Format(L"%d of %d items could not be pasted.", list.GetPasteFailures(), list.GetCount()),
                      MB_OK | MB_ICONEXCLAMATION);
    // What happened, where it is known: a key whose copy found the target inside it
    // as a refusal before the copy would be, an item gone meanwhile or a name the
    // registry refuses as what it is. Only a failure nothing explains gets the
    // advice about write permissions.
    if (list.GetPasteReasons() > 0) {
        std::wstring text = list.GetPasteReason();
        if (list.GetPasteReasons() > 1)
            text = Format(LoadStr(IDS_PASTE_MORE_FAILED).c_str(), text.c_str(), list.GetPasteReasons() - 1);
        AfxMessageBox(text, list.IsPasteReasonARefusal() ? MB_OK : MB_OK | MB_ICONEXCLAMATION);
        if (list.GetPasteFailures() == list.GetPasteReasons())
            return FALSE;
    }
    return ReportRegistryWriteFailure();
}
