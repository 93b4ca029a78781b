// CVestuView: in-place editing of a row's name or data, and the value editor.
#include "valuelist/VestuView.h"

#include <commctrl.h>

#include "core/Utility.h"
#include "document/ValueDlg.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/ValueText.h"
#include "res/resource.h"
#include "valuelist/CellEdit.h"

namespace {

// Data texts longer than this get no autocomplete in the editor.
constexpr size_t kAutoCompleteTextLimit = 2700;

const wchar_t kOperationFailed[] = L"Operation failed. Try run as Administrator";

void ShowOperationFailed()
{
    AfxMessageBox(kOperationFailed, MB_OK);
}

// A rename's failure: the registry layer's own text when it has one.
void ShowRenameFailed(const CEzReg& reg)
{
    if (reg.m_strFailure.empty())
        ShowOperationFailed();
    else
        AfxMessageBox(reg.m_strFailure, MB_OK | MB_ICONEXCLAMATION);
}

// Data text beyond this is not edited in place: enough of it is read to tell.
constexpr size_t kEditedTextRead = CValueDlg::kLongestEditedText + 1;

// The display text of the target's value as the registry holds it now (no more of it
// than kEditedTextRead); FALSE when the value cannot be read.
BOOL ReadValueText(const CCellEditTarget& target, std::wstring& text)
{
    CEzReg reg(target.strKeyPath);
    if (!reg.QueryValue(target.strName.c_str()))
        return FALSE;
    text = reg.GetValueText().substr(0, kEditedTextRead);
    return TRUE;
}

// A box with the string's text followed by the item it is about.
void ShowAbout(UINT textId, const std::wstring& item)
{
    AfxMessageBox(LoadStr(textId) + item, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

BOOL CVestuView::IsCellEditOpen() const
{
    return m_pCellEdit != nullptr && m_pCellEdit->IsOpen() && !m_bCommittingCellEdit;
}

CCellEdit* CVestuView::GetCellEdit() const
{
    return IsCellEditOpen() ? m_pCellEdit.get() : nullptr;
}

CCellEdit* CVestuView::BeginCellEdit(int row, int column)
{
    if (row < 0 || row >= ListView_GetItemCount(m_hWnd) || m_bCommittingCellEdit)
        return nullptr;
    ListView_EnsureVisible(m_hWnd, row, TRUE);
    if (GetItemKind(row) == ROW_COMMAND) {
        if (HWND mainWnd = AfxGetMainHwnd())
            ::PostMessageW(mainWnd, WM_COMMAND, static_cast<WPARAM>(GetItemCommand(row)), 0);
        return nullptr;
    }
    if (RefuseUnaddressableRow(row))
        return nullptr;
    const BOOL dataColumn = column == m_nDataColumn;
    if (dataColumn && !IsEditableValueType(GetItemType(row))) {
        OfferContactAuthor();
        return nullptr;
    }
    EndCellEdit();

    const CModelRow* model = ModelRowAt(row);
    m_cellTarget.strName = model != nullptr ? model->strName : GetCellText(m_hWnd, row, 0);
    GetItemKeyPath(row, m_cellTarget.strKeyPath);
    m_cellTarget.nKind = GetItemKind(row);
    m_cellTarget.bDataColumn = dataColumn;
    // The editor starts with the value's own text: a multi-string's cell joins its
    // lines with blanks, which must not become its data. A row without a model (the
    // search pane's) keeps no more than its cell, which may also be older than the
    // value: its value is read again, after the commit of a previous edit above.
    // Data too long to edit gets only its start, read-only, as in the value editor.
    std::wstring text;
    if (!dataColumn)
        text = GetCellText(m_hWnd, row, column);
    else if (model != nullptr)
        text = model->strData.substr(0, kEditedTextRead);
    else if (!ReadValueText(m_cellTarget, text))
        text = GetCellText(m_hWnd, row, column);
    m_cellTarget.bShownInPart = dataColumn && text.size() > CValueDlg::kLongestEditedText;
    if (m_cellTarget.bShownInPart)
        text.resize(CValueDlg::kShownStartChars);
    const size_t textLength = text.size();
    m_pCellEdit = std::make_unique<CCellEdit>(row, column, std::move(text));

    RECT rect = {};
    if (column == 0) {
        ListView_GetItemRect(m_hWnd, row, &rect, LVIR_LABEL);
        rect.top -= 1;
    } else {
        GetCellEditRect(row, column, rect);
    }
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    if (rect.left < 0)
        rect.left = 0;
    if (rect.right > client.right)
        rect.right = client.right;

    if (rect.right >= rect.left && m_pCellEdit->Create(m_hWnd, rect)) {
        if (m_cellTarget.bShownInPart)
            ::SendMessageW(m_pCellEdit->m_hWnd, EM_SETREADONLY, TRUE, 0);
        else if (column != 0 && textLength <= kAutoCompleteTextLimit && CValueDlg::s_pfnEnableValueDataAutoComplete)
            CValueDlg::s_pfnEnableValueDataAutoComplete(m_pCellEdit->m_hWnd);
        return m_pCellEdit.get();
    }
    m_pCellEdit.reset();
    return nullptr;
}

void CVestuView::GetCellEditRect(int row, int column, RECT& rect)
{
    ListView_GetSubItemRect(m_hWnd, row, column, LVIR_BOUNDS, &rect);
    rect.left += 4;
    rect.bottom += 1;
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    if (ListView_GetItem(m_hWnd, &item) && item.iImage >= 0 && item.iImage != kNoCellImage) {
        int width = 0;
        int height = 0;
        if (HIMAGELIST images = ListView_GetImageList(m_hWnd, LVSIL_SMALL))
            ImageList_GetIconSize(images, &width, &height);
        rect.left += width;
    }
}

BOOL CVestuView::EndCellEdit()
{
    // While the commit runs (its boxes may pump messages) the editor object is on
    // the call stack: it goes afterwards, at the next end or start of an edit.
    if (m_pCellEdit == nullptr || m_bCommittingCellEdit)
        return FALSE;
    const BOOL open = m_pCellEdit->IsOpen();
    if (open)
        m_pCellEdit->Close();
    m_pCellEdit.reset();
    return open;
}

int CVestuView::FindTargetRow(const CCellEditTarget& target)
{
    const int count = ListView_GetItemCount(m_hWnd);
    std::wstring keyPath;
    for (int row = 0; row < count; ++row) {
        if (GetItemKind(row) != target.nKind)
            continue;
        const CModelRow* model = ModelRowAt(row);
        const std::wstring name = model != nullptr ? model->strName : GetCellText(m_hWnd, row, 0);
        if (!EqualsNoCase(name, target.strName))
            continue;
        GetItemKeyPath(row, keyPath);
        if (EqualsNoCase(keyPath, target.strKeyPath))
            return row;
    }
    return -1;
}

namespace {

// The message for data text that would not be stored as typed, 0 when it would.
UINT CheckDataText(const std::wstring& text, DWORD type)
{
    if (IsValueTextConvertible(text, type))
        return 0;
    return type == REG_DWORD || type == REG_QWORD ? IDS_NOT_A_NUMBER : IDS_NOT_HEX_BYTES;
}

}  // namespace

void CVestuView::CommitCellEdit()
{
    if (m_pCellEdit == nullptr || m_bCommittingCellEdit || !m_pCellEdit->IsModified())
        return;
    // Only the start of the data was there to edit: writing it would cut the data.
    if (m_cellTarget.bShownInPart)
        return;
    m_bCommittingCellEdit = TRUE;
    const CCellEditTarget target = m_cellTarget;
    const std::wstring text = m_pCellEdit->GetText();
    CEzReg reg(target.strKeyPath);

    if (target.bDataColumn) {
        const DWORD type = reg.QueryValue(target.strName.c_str()) ? reg.m_dwType : REG_SZ;
        if (const UINT problem = CheckDataText(text, type)) {
            ShowAbout(problem, text);
        } else if (!reg.SetValueFromText(target.strName.c_str(), text, type)) {
            ShowOperationFailed();
        } else {
            const int row = FindTargetRow(target);
            if (row >= 0) {
                if (reg.QueryValue(target.strName.c_str()))
                    UpdateRow(row, reg);
                else
                    SetCellText(m_hWnd, row, m_nDataColumn, text.c_str());
            }
        }
    } else if (target.nKind == ROW_KEY) {
        const std::wstring keyPath = target.strKeyPath + L'\\' + target.strName;
        const std::wstring problem = CEzReg::CheckKeyName(text.c_str());
        if (!CEzReg::CanModifyKeyPath(keyPath.c_str())) {
            ShowAbout(IDS_KEY_PROTECTED, keyPath);
        } else if (!problem.empty()) {
            AfxMessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
        } else if (!EqualsNoCase(text, target.strName) && reg.SubKeyExists(text.c_str())) {
            ShowAbout(IDS_KEY_EXISTS, text);
        } else if (!reg.RenameSubKey(target.strName.c_str(), text.c_str())) {
            ShowRenameFailed(reg);
        } else {
            const int row = FindTargetRow(target);
            if (row >= 0)
                SetCellText(m_hWnd, row, 0, text.c_str());
        }
    } else {
        const std::wstring problem = CEzReg::CheckValueName(text.c_str());
        // Emptying the name in place would make the value the key's default value,
        // which is far more likely a slip than the wish.
        if (text.empty()) {
            AfxMessageBox(LoadStr(IDS_EMPTY_NAME), MB_OK | MB_ICONEXCLAMATION);
        } else if (!problem.empty()) {
            AfxMessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
        } else if (!EqualsNoCase(text, target.strName) && reg.QueryValue(text.c_str())) {
            ShowAbout(IDS_VALUE_EXISTS, text);
        } else if (!reg.RenameValue(target.strName.c_str(), text.c_str())) {
            ShowRenameFailed(reg);
        } else {
            const int row = FindTargetRow(target);
            CEzReg renamed(target.strKeyPath);
            if (row >= 0 && renamed.QueryValue(text.c_str()))
                UpdateRow(row, renamed);
        }
    }
    m_bCommittingCellEdit = FALSE;
}

int CVestuView::OnProperties()
{
    EndCellEdit();
    const int row = GetFocusedItem();
    if (row < 0)
        return -1;
    if (GetItemKind(row) == ROW_COMMAND) {
        if (HWND mainWnd = AfxGetMainHwnd())
            ::PostMessageW(mainWnd, WM_COMMAND, static_cast<WPARAM>(GetItemCommand(row)), 0);
        return row;
    }
    if (RefuseUnaddressableRow(row))
        return row;
    CVestuDoc* document = GetDocument();
    if (document == nullptr)
        return row;
    std::wstring keyPath;
    GetItemKeyPath(row, keyPath);
    const CModelRow* model = ModelRowAt(row);
    const std::wstring name = model != nullptr ? model->strName : GetCellText(m_hWnd, row, 0);
    std::wstring newName;
    std::wstring newText;
    DWORD newType = REG_NONE;
    if (!document->EditValue(keyPath.c_str(), name.c_str(), newName, newText, newType))
        return row;
    // The dialog was modal: rows may have moved meanwhile, so the row is found again
    // by the key and the name it was opened on.
    const int shown = FindTargetRow({keyPath, name, ROW_VALUE, FALSE});
    if (shown < 0)
        return row;
    CEzReg reg(keyPath);
    if (reg.QueryValue(newName.c_str()))
        UpdateRow(shown, reg);
    ListView_SetItemState(m_hWnd, shown, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return shown;
}

int CVestuView::OpenFocusedItem()
{
    if (GetFocusedItem() < 0)
        return -1;
    return OnProperties();
}
