// CVestuDoc: editing and creating values through the value editor.
#include "document/VestuDoc.h"

#include "core/Log.h"
#include "core/Utility.h"
#include "document/Hints.h"
#include "document/ValueDlg.h"
#include "framework/App.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/ValueText.h"
#include "res/resource.h"

#include <algorithm>
#include <vector>

namespace {

// TRUE when a value of this name can be read in the key.
BOOL CanReadValue(const std::wstring& keyPath, const std::wstring& name)
{
    CEzReg reg(keyPath);
    return reg.QueryValue(name.c_str());
}

void ShowValueExists(const std::wstring& name)
{
    AfxMessageBox(name + L"\n\nThis value already exists", MB_OK | MB_ICONINFORMATION);
}

// The value as the editor read it when it opened.
struct CStartValue {
    BOOL existed = FALSE;
    DWORD type = REG_SZ;  // what an unreadable value opens as
    std::vector<BYTE> data;
};

// Shows why the registry layer could not do what was asked, or, when it has no
// more to say, that the write failed. FALSE.
BOOL ReportEditFailure(const CEzReg& reg)
{
    if (reg.m_strFailure.empty())
        return ReportRegistryWriteFailure();
    AfxMessageBox(reg.m_strFailure, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// Once the edited value is written under its new name, the old name goes only while
// it still holds what the editor opened on: what another program wrote there while
// the editor was open stays, and a value it deleted is not taken for a failed
// write. Either is said, with the name the edit was written under.
void RemoveOldName(CEzReg& reg, const std::wstring& oldName, const CStartValue& start, const std::wstring& newName)
{
    UINT told = 0;
    switch (reg.DeleteValueIfUnchanged(oldName.c_str(), start.type, start.data.data(),
                                       static_cast<DWORD>(start.data.size()))) {
    case CEzReg::ValueRemoval::Deleted:
        return;
    case CEzReg::ValueRemoval::Failed:
        ReportEditFailure(reg);
        return;
    case CEzReg::ValueRemoval::Gone:
        told = IDS_EDITED_VALUE_DELETED;
        break;
    case CEzReg::ValueRemoval::Changed:
        told = IDS_EDITED_VALUE_CHANGED;
        break;
    }
    AfxMessageBox(Format(LoadStr(told).c_str(), CEzReg::DescribeValue(oldName.c_str()).c_str(),
                         CEzReg::DescribeValue(newName.c_str()).c_str()),
                  MB_OK | MB_ICONINFORMATION);
}

// Stores the edited value. A different name gets the value first and the old name
// loses it only afterwards (RemoveOldName); a change of letter case alone stores the
// new data under the old spelling, then renames through the registry layer, which
// puts the value back under the old name should the rename's write fail. Either
// way a failed write leaves the value in the key. TRUE when the edit was written.
BOOL WriteEditedValue(const std::wstring& keyPath, const std::wstring& oldName, const CStartValue& start,
                      const std::wstring& newName, const std::wstring& text, DWORD type)
{
    CEzReg reg(keyPath);
    if (newName == oldName)
        return reg.SetValueFromText(newName.c_str(), text, type) ? TRUE : ReportRegistryWriteFailure();
    if (lstrcmpiW(newName.c_str(), oldName.c_str()) == 0) {
        if (!reg.SetValueFromText(oldName.c_str(), text, type))
            return ReportRegistryWriteFailure();
        return reg.RenameValue(oldName.c_str(), newName.c_str()) ? TRUE : ReportEditFailure(reg);
    }
    if (!reg.SetValueFromText(newName.c_str(), text, type))
        return ReportRegistryWriteFailure();
    if (start.existed)
        RemoveOldName(reg, oldName, start, newName);
    return TRUE;
}

// The same data as the editor opened with. A number is the same in any base (its
// text is then another): the base buttons change the text alone, and the number
// keeps its bytes beyond the 4 or 8 that it shows.
BOOL IsSameData(const std::wstring& text, DWORD type, const std::wstring& startText, DWORD startType)
{
    if (type != startType)
        return FALSE;
    if (text == startText)
        return TRUE;
    // Data too short to show a number shows none: any number typed is new.
    if (startText.empty())
        return FALSE;
    if (type == REG_DWORD)
        return TextToDword(text.c_str()) == TextToDword(startText.c_str());
    if (type == REG_QWORD)
        return TextToQword(text.c_str()) == TextToQword(startText.c_str());
    return FALSE;
}

// TRUE for the types whose display text is the hexadecimal text of all their bytes.
BOOL ShowsBytesAsHex(DWORD type)
{
    return type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ && type != REG_DWORD &&
           type != REG_QWORD;
}

// The text the editor starts with: the display text, or only its start when it is
// too long to edit. Hexadecimal text of long data is built for the bytes shown only.
std::wstring StartingText(CEzReg& reg, BOOL& shownInPart)
{
    const size_t bytesShown = CValueDlg::kLongestEditedText / 3;
    shownInPart = FALSE;
    std::wstring text;
    if (ShowsBytesAsHex(reg.m_dwType) && reg.m_dwDataSize > bytesShown) {
        BytesToHexText(text, reg.m_pData, static_cast<DWORD>(CValueDlg::kShownStartChars / 3), L' ');
        shownInPart = TRUE;
    } else {
        text = reg.GetValueText();
        if (text.size() > CValueDlg::kLongestEditedText) {
            text.resize(CValueDlg::kShownStartChars);
            shownInPart = TRUE;
        }
    }
    return text;
}

// The editor's note on data its text does not carry whole; "" when it carries all.
std::wstring HiddenDataNote(const CEzReg& reg)
{
    const DWORD size = reg.m_dwDataSize;
    // Never beyond the buffer, even when a failed read left a larger size.
    switch (FindHiddenData(reg.m_pData, std::min(size, reg.m_dwBufferSize), reg.m_dwType)) {
    case HiddenData::AfterNull:
        return Format(LoadStr(IDS_DATA_HIDDEN_AFTER_NULL).c_str(), size);
    case HiddenData::AfterEmptyString:
        return Format(LoadStr(IDS_DATA_HIDDEN_AFTER_EMPTY_STRING).c_str(), size);
    case HiddenData::BeyondNumber:
        return Format(LoadStr(IDS_DATA_HIDDEN_BEYOND_NUMBER).c_str(), reg.m_dwType == REG_QWORD ? 8u : 4u, size);
    case HiddenData::None:
        break;
    }
    return std::wstring();
}

// Refuses a name the registry would not take, with the reason, before anything is
// written (the write would otherwise fail as if the key were protected).
BOOL RefuseValueName(const std::wstring& name)
{
    const std::wstring problem = CEzReg::CheckValueName(name.c_str());
    if (problem.empty())
        return FALSE;
    AfxMessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

}  // namespace

BOOL CVestuDoc::EditValue(const wchar_t* keyPath, const wchar_t* valueName, std::wstring& outName,
                          std::wstring& outText, DWORD& outType)
{
    const std::wstring key = keyPath != nullptr ? keyPath : L"";
    const std::wstring oldName = valueName != nullptr ? valueName : L"";
    std::wstring startText;
    CStartValue start;
    BOOL shownInPart = FALSE;
    std::wstring note;
    {
        CEzReg reg(key);
        if (reg.QueryValue(oldName.c_str())) {
            if (!IsEditableValueType(reg.m_dwType)) {
                OfferContactAuthor();
                return FALSE;
            }
            startText = StartingText(reg, shownInPart);
            start.existed = TRUE;
            start.type = reg.m_dwType;
            start.data.assign(reg.m_pData, reg.m_pData + reg.m_dwDataSize);
            if (!shownInPart)
                note = HiddenDataNote(reg);
        }
    }
    const DWORD startType = start.type;

    CValueDlg dlg(AfxGetMainWnd());
    dlg.m_strKey = key;
    dlg.m_strName = oldName;
    dlg.m_strValue = startText;
    dlg.m_dwLongDataSize = shownInPart ? static_cast<DWORD>(start.data.size()) : 0;
    dlg.m_strDataNote = note;
    dlg.SetType(startType);
    for (;;) {
        if (dlg.DoModal() != IDOK)
            return FALSE;
        outName = dlg.m_strName;
        outText = dlg.m_strValue;
        outType = dlg.GetValueType();
        // Data shown only by its start is never written from that start, whatever
        // type or text the editor hands back: only its name can change.
        if (shownInPart) {
            outText = startText;
            outType = startType;
        }
        const BOOL sameData = IsSameData(outText, outType, startText, startType);
        if (outName == oldName && sameData)
            return FALSE;
        if (RefuseValueName(outName))
            continue;
        if (lstrcmpiW(outName.c_str(), oldName.c_str()) == 0 || !CanReadValue(key, outName)) {
            // The display text does not hold every byte (a string shows up to its
            // first zero, a DWORD its first 4 bytes, long data its start): with the
            // data untouched, the value keeps its bytes and only changes its name.
            if (start.existed && sameData) {
                CEzReg reg(key);
                return reg.RenameValue(oldName.c_str(), outName.c_str()) ? TRUE : ReportEditFailure(reg);
            }
            return WriteEditedValue(key, oldName, start, outName, outText, outType);
        }
        ShowValueExists(outName);
    }
}

void CVestuDoc::NewValue(const wchar_t* keyPath)
{
    const std::wstring key = keyPath != nullptr ? keyPath : m_strPath;
    if (key.empty())
        return;
    std::wstring name;
    {
        CEzReg reg(key);
        if (reg.QueryValue(L"")) {
            name = L"New Value";
            for (int n = 1; reg.QueryValue(name.c_str()); ++n)
                name = Format(L"New Value %d", n);
        }
    }

    CValueDlg dlg(AfxGetMainWnd());
    dlg.m_strKey = key;
    dlg.m_strName = name;
    dlg.m_nType = 0;
    for (;;) {
        if (dlg.DoModal() != IDOK)
            return;
        if (RefuseValueName(dlg.m_strName))
            continue;
        if (!CanReadValue(key, dlg.m_strName)) {
            CEzReg reg(key);
            if (reg.SetValueFromText(dlg.m_strName.c_str(), dlg.m_strValue, dlg.GetValueType()))
                UpdateAllViews(nullptr, HINT_VALUE_ADDED, nullptr);
            else
                ReportRegistryWriteFailure();
            return;
        }
        ShowValueExists(dlg.m_strName);
    }
}
