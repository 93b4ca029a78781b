/*
 * Serves a drag's data on demand. The list's own formats come from the item list, while the shell
 * formats come from the shell's data object for a shortcut file. RenderShortcutFile names the file
 * with MakeShortcutPath, writes it with WriteShortcutFile, then MakeShellData keeps the
 * IDataObject the shell returns for it. Later requests reuse that object until Detach releases it.
 */
#include "document/DataOnDemand.h"

#include "core/Utility.h"
#include "document/RegItemList.h"
#include "framework/App.h"
#include "framework/Archive.h"
#include "framework/Handles.h"
#include "framework/Ids.h"
#include "framework/StrUtil.h"
#include "framework/Wnd.h"
#include "registry/EzReg.h"

#include <shlobj.h>

#include <cwctype>

namespace {

HWND MainWindowHandle()
{
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

// Releases a shell interface at the end of its scope.
template <typename T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr()
    {
        if (p != nullptr)
            p->Release();
    }
};

struct PidlPtr {
    LPITEMIDLIST p = nullptr;
    // CoTaskMemFree accepts null, so an id list that was never parsed can still be freed.
    ~PidlPtr() { CoTaskMemFree(p); }
};

}  // namespace

BOOL IsReservedDeviceName(const std::wstring& fileName)
{
    // Only the part before the first dot counts, so "con.txt" and "CON" both match. With no dot,
    // find gives npos and substr keeps the whole name.
    const std::wstring base = fileName.substr(0, fileName.find(L'.'));
    std::wstring upper;
    for (wchar_t c : base)
        upper += static_cast<wchar_t>(std::towupper(c));
    if (upper == L"NUL" || upper == L"CON" || upper == L"AUX" || upper == L"PRN")
        return TRUE;
    // COM and LPT need exactly one digit from 1 to 9 after them: "COM1" matches, "COM0" and
    // "COM10" do not.
    return upper.size() == 4 && (upper.compare(0, 3, L"COM") == 0 || upper.compare(0, 3, L"LPT") == 0) &&
           upper[3] >= L'1' && upper[3] <= L'9';
}

CDataOnDemand::~CDataOnDemand()
{
    // Releases the shell object, which would otherwise keep its reference after the source is
    // gone.
    Detach();
}

void CDataOnDemand::Detach()
{
    m_pList = nullptr;
    if (m_pShellData != nullptr) {
        m_pShellData->Release();
        m_pShellData = nullptr;
    }
}

BOOL CDataOnDemand::OnRenderData(const FORMATETC* format, STGMEDIUM* medium)
{
    if (medium == nullptr)
        return FALSE;
    if (format != nullptr && (format->cfFormat == g_cfShellIDList || format->cfFormat == CF_HDROP))
        return RenderShortcutFile(format, medium);
    return COleDataSource::OnRenderData(format, medium);
}

BOOL CDataOnDemand::OnRenderGlobalData(const FORMATETC* format, HGLOBAL* block)
{
    // After Detach there is no list, so every request for the list's formats fails.
    if (m_pList == nullptr || block == nullptr || format == nullptr)
        return FALSE;
    return m_pList->RenderGlobal(format, block);
}

std::wstring CDataOnDemand::MakeShortcutPath()
{
    if (m_pList == nullptr || m_pList->GetCount() == 0)
        return std::wstring();
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // A result as long as the buffer or longer is the size needed, not a path.
    if (length == 0 || length > MAX_PATH)
        return std::wstring();
    std::wstring path(folder, length);
    if (path.back() != L'\\')
        path += L'\\';

    std::wstring name;
    MakeFileName(m_pList->GetName(0).c_str(), name);
    // A default value has an empty name, so it takes its data text. An unnamed key skips this and
    // gets "Registry" below.
    if (name.empty() && !m_pList->IsKey(0)) {
        CEzReg key(m_pList->GetKeyPath(0));
        if (key.QueryValue(L""))
            MakeFileName(key.GetValueText().c_str(), name);
        if (name.empty()) {
            std::wstring keyName = key.GetKeyName();
            if (keyName.empty())
                keyName = LoadStr(AFX_IDS_APP_TITLE);
            MakeFileName(keyName.c_str(), name);
        }
        if (name.empty())
            name = L"Registry";
    }
    if (name.empty())
        name = L"Registry";
    // The system opens a device for such a name, whatever the folder.
    if (IsReservedDeviceName(name))
        name.insert(name.find(L'.') == std::wstring::npos ? name.size() : name.find(L'.'), 1, L'_');
    return path + name + L".s2r";
}

BOOL CDataOnDemand::WriteShortcutFile(const std::wstring& path)
{
    if (m_pList == nullptr || m_pList->GetCount() == 0)
        return FALSE;
    // CREATE_ALWAYS truncates a file of the same name left from an earlier drag.
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    if (!file)
        return FALSE;
    CArchive archive(file.Get(), CArchive::store);
    archive << m_pList->GetItemPath(0);
    return archive.Flush();
}

BOOL CDataOnDemand::MakeShellData(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    // Splits at the last backslash, which MakeShortcutPath puts before the name, so the folder
    // part keeps its trailing backslash.
    std::wstring folderPath = path.substr(0, slash + 1);
    std::wstring fileName = path.substr(slash + 1);
    const HWND owner = MainWindowHandle();
    ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(&desktop.p)))
        return FALSE;
    PidlPtr folderId;
    // The folder is parsed relative to the desktop and the file relative to that folder, because
    // GetUIObjectOf takes ids relative to the folder it is called on.
    if (FAILED(desktop.p->ParseDisplayName(owner, nullptr, folderPath.data(), nullptr, &folderId.p, nullptr)))
        return FALSE;
    ComPtr<IShellFolder> folder;
    if (FAILED(desktop.p->BindToObject(folderId.p, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder.p))))
        return FALSE;
    PidlPtr fileId;
    if (FAILED(folder.p->ParseDisplayName(owner, nullptr, fileName.data(), nullptr, &fileId.p, nullptr)))
        return FALSE;
    LPCITEMIDLIST items[1] = {fileId.p};
    IDataObject* data = nullptr;
    if (FAILED(folder.p->GetUIObjectOf(owner, 1, items, IID_IDataObject, nullptr, reinterpret_cast<void**>(&data))) ||
        data == nullptr)
        return FALSE;
    // The member takes over the returned reference, and Detach releases it.
    m_pShellData = data;
    return TRUE;
}

BOOL CDataOnDemand::RenderShortcutFile(const FORMATETC* format, STGMEDIUM* medium)
{
    // Only a request that is not CF_HDROP builds the file and the shell object. Later requests of
    // either format reuse m_pShellData.
    if (m_pShellData == nullptr && format != nullptr && format->cfFormat != CF_HDROP) {
        const std::wstring path = MakeShortcutPath();
        if (path.empty())
            return FALSE;
        // A file that cannot be written leaves nothing for the shell to take.
        if (!WriteShortcutFile(path))
            return FALSE;
        if (!MakeShellData(path))
            return FALSE;
    }
    if (m_pShellData == nullptr || format == nullptr)
        return FALSE;
    // GetData takes a non-const FORMATETC, so the request is copied.
    FORMATETC request = *format;
    return SUCCEEDED(m_pShellData->GetData(&request, medium));
}
