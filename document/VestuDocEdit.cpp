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

// Stores the edited value. A different name gets the value first and the old name
// loses it only afterwards; a change of letter case alone stores the new data under
// the old spelling, then renames through the registry layer, which puts the value
// back under the old name should the rename's write fail. Either way a failed
// write leaves the value in the key.
BOOL WriteEditedValue(const std::wstring& keyPath, const std::wstring& oldName, BOOL oldExisted,
                      const std::wstring& newName, const std::wstring& text, DWORD type)
{
    CEzReg reg(keyPath);
    BOOL written = FALSE;
    if (newName == oldName) {
        written = reg.SetValueFromText(newName.c_str(), text, type);
    } else if (lstrcmpiW(newName.c_str(), oldName.c_str()) != 0) {
        written = reg.SetValueFromText(newName.c_str(), text, type) &&
                  (!oldExisted || reg.DeleteValue(oldName.c_str()));
    } else {
        written = reg.SetValueFromText(oldName.c_str(), text, type) &&
                  reg.RenameValue(oldName.c_str(), newName.c_str());
    }
    return written ? TRUE : ReportRegistryWriteFailure();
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
    DWORD startType = REG_SZ;  // what an unreadable value opens as
    BOOL existed = FALSE;
    BOOL shownInPart = FALSE;
    DWORD dataSize = 0;
    std::wstring note;
    {
        CEzReg reg(key);
        if (reg.QueryValue(oldName.c_str())) {
            if (!IsEditableValueType(reg.m_dwType)) {
                OfferContactAuthor();
                return FALSE;
            }
            startText = StartingText(reg, shownInPart);
            startType = reg.m_dwType;
            existed = TRUE;
            dataSize = reg.m_dwDataSize;
            if (!shownInPart)
                note = HiddenDataNote(reg);
        }
    }

    CValueDlg dlg(AfxGetMainWnd());
    dlg.m_strKey = key;
    dlg.m_strName = oldName;
    dlg.m_strValue = startText;
    dlg.m_dwLongDataSize = shownInPart ? dataSize : 0;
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
        if (outName == oldName && outText == startText && outType == startType)
            return FALSE;
        if (RefuseValueName(outName))
            continue;
        if (lstrcmpiW(outName.c_str(), oldName.c_str()) == 0 || !CanReadValue(key, outName)) {
            // The display text does not hold every byte (a string shows up to its
            // first zero, a DWORD its first 4 bytes, long data its start): with the
            // data untouched, the value keeps its bytes and only changes its name.
            if (existed && outText == startText && outType == startType) {
                CEzReg reg(key);
                return reg.RenameValue(oldName.c_str(), outName.c_str()) ? TRUE : ReportRegistryWriteFailure();
            }
            return WriteEditedValue(key, oldName, existed, outName, outText, outType);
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
