// CVestuDoc: item lists dropped or pasted on a key.
#include "document/VestuDoc.h"

#include "core/Log.h"
#include "core/Utility.h"
#include "document/RegItemList.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"

BOOL CVestuDoc::DropItems(CRegItemList& list, const wchar_t* targetKey, BOOL move)
{
    list.SetMove(move);
    const wchar_t* target = targetKey != nullptr ? targetKey : L"";
    std::wstring errorText;
    if (!list.CanDropOn(target, errorText)) {
        // An empty list has nothing to refuse with and nothing to paste.
        if (!errorText.empty())
            AfxMessageBox(errorText, MB_OK);
        return FALSE;
    }
    if (!AskYesNo(Format(L"%s %s\n\nto\n\n\"%s\"?", move ? L"Move" : L"Copy", list.GetDescription().c_str(),
                         target)))
        return FALSE;
    // CanDropOn checked every key against the target a moment ago, but for the
    // roads only a walk of the key finds: each key's copy walks it and refuses.
    if (list.Paste(target, TRUE))
        return TRUE;
    // Some items may have gone through: say how many did not before the advice.
    if (list.GetPasteFailures() < list.GetCount())
        AfxMessageBox(Format(L"%d of %d items could not be pasted.", list.GetPasteFailures(), list.GetCount()),
                      MB_OK | MB_ICONEXCLAMATION);
    // A key whose copy found the target inside it is told with the refusal text,
    // as a refusal before the copy would be, not as a failed write.
    if (!list.GetPasteRefusal().empty()) {
        AfxMessageBox(list.GetPasteRefusal(), MB_OK);
        if (list.GetPasteFailures() == list.GetPasteRefusals())
            return FALSE;
    }
    return ReportRegistryWriteFailure();
}
