// Hive files: load, save and unload with the backup and restore privileges, the
// loaded-hive test, and the elevated console tool when the registry refuses.
#include "registry/EzReg.h"

#include "core/Utility.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/SystemPaths.h"
#include "registry/Ownership.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"

#include <shlwapi.h>

#include <initializer_list>
#include <string>

namespace {

const wchar_t kHiveListKey[] = L"SYSTEM\\CurrentControlSet\\Control\\hivelist";
const wchar_t kRetryQuestion[] = L"Retry with elevated priviledges?";
const wchar_t kUnsafeForCommand[] =
    L"The elevated command was not started, because this name holds a double quote, a percent sign or a "
    L"control character, which could change the command:\n\n%s";

// Characters that would let a name change the elevated command line: a double
// quote ends the quoted argument, a percent sign expands a variable even inside
// quotes, and control characters (line breaks) end the command.
BOOL IsSafeInCommand(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c == L'"' || c == L'%' || c < 0x20 || c == 0x7F)
            return FALSE;
    }
    return TRUE;
}

// Runs the system's registry console tool with the arguments in an elevated
// command window that stays open. The names the arguments were built from are
// checked first; the program is started by its full path, never looked up.
void RunElevatedRegTool(const std::wstring& arguments, std::initializer_list<const std::wstring*> takenNames)
{
    for (const std::wstring* name : takenNames) {
        if (!IsSafeInCommand(*name)) {
            AfxMessageBox(Format(kUnsafeForCommand, name->c_str()), MB_OK | MB_ICONWARNING);
            return;
        }
    }
    const std::wstring program = SystemFolderFile(L"cmd.exe");
    if (program.empty())
        return;
    const std::wstring parameters = L"\"\" /k title Tolvaren Command & reg.exe " + arguments;
    AfxShellExecute(nullptr, L"runas", program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

// After a refused load or unload: a missing privilege goes to the elevated tool at
// once; any other refusal is shown and the user decides.
void OfferElevatedRetry(LONG result, const wchar_t* failureText, const std::wstring& arguments,
                        std::initializer_list<const std::wstring*> takenNames)
{
    if (result != ERROR_PRIVILEGE_NOT_HELD) {
        ShowRegError(result, failureText, TRUE);
        if (!AskYesNo(kRetryQuestion))
            return;
    }
    RunElevatedRegTool(arguments, takenNames);
}

}  // namespace

BOOL CEzReg::LoadHive(const wchar_t* filePath, std::wstring& keyPath)
{
    const std::wstring file = filePath != nullptr ? filePath : L"";
    const BOOL underUsers = PathIsUnderRoot(keyPath, L"USERS");
    const HKEY root = underUsers ? HKEY_USERS : HKEY_LOCAL_MACHINE;
    CPrivilegeScope privileges({SE_RESTORE_NAME, SE_BACKUP_NAME});
    CEzReg rootKey(root, L"");
    std::wstring subKey;
    rootKey.MakeUniqueSubKeyName(PathFindFileNameW(file.c_str()), subKey);
    keyPath = Format(L"%s\\%s", underUsers ? L"USERS" : L"LOCAL_MACHINE", subKey.c_str());
    const LONG result = seams::g_pfnRegLoadKey(root, subKey.c_str(), file.c_str());
    privileges.Release();
    if (result == ERROR_SUCCESS)
        return TRUE;
    OfferElevatedRetry(result, L"Load Hive encountered error.",
                       Format(L"load \"HKEY_%s\" \"%s\"", keyPath.c_str(), file.c_str()), {&file, &keyPath});
    return FALSE;
}

BOOL CEzReg::SaveHive(const wchar_t* filePath)
{
    if (!EnsureOpen(KEY_QUERY_VALUE))
        return FALSE;
    const std::wstring target = filePath != nullptr ? filePath : L"";
    // The hive goes to a new file beside the target, which then replaces the
    // target: an existing file the user chose to overwrite is replaced on Windows
    // (whose save refuses existing files) as under Wine, and it survives a failed save.
    const size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : target.substr(0, slash + 1);
    wchar_t temporary[MAX_PATH] = {};
    LONG result = ERROR_SUCCESS;
    if (GetTempFileNameW(folder.c_str(), L"hiv", 0, temporary) == 0) {
        result = static_cast<LONG>(GetLastError());
    } else {
        DeleteFileW(temporary);  // the save makes the file itself
        CPrivilegeScope privileges({SE_RESTORE_NAME, SE_BACKUP_NAME});
        result = RegSaveKeyW(m_hKey, temporary, nullptr);
        privileges.Release();
        if (result == ERROR_SUCCESS && !MoveFileExW(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING))
            result = static_cast<LONG>(GetLastError());
        if (result != ERROR_SUCCESS)
            DeleteFileW(temporary);
    }
    if (result == ERROR_SUCCESS)
        return TRUE;
    ShowRegError(result, L"Failed to save Hive", TRUE);
    return FALSE;
}

void CRegReader::CloseKey()
{
    if (m_hParent != nullptr && m_hKey != nullptr) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

BOOL CRegReader::UnloadHive()
{
    CloseKey();
    CPrivilegeScope privileges({SE_RESTORE_NAME, SE_BACKUP_NAME});
    const LONG result = seams::g_pfnRegUnLoadKey(m_hParent, m_pszSubKey);
    privileges.Release();
    if (result == ERROR_SUCCESS)
        return TRUE;
    const std::wstring path = GetFullPath();
    OfferElevatedRetry(result, L"Unload Hive encountered error.", Format(L"unload \"HKEY_%s\"", path.c_str()),
                       {&path});
    return FALSE;
}

BOOL CEzReg::IsLoadedHive()
{
    // Only a direct child of LOCAL_MACHINE or USERS can be a hive's root.
    if ((m_hParent != HKEY_LOCAL_MACHINE && m_hParent != HKEY_USERS) || m_pszSubKey == nullptr ||
        *m_pszSubKey == L'\0' || wcschr(m_pszSubKey, L'\\') != nullptr)
        return FALSE;
    const std::wstring nativeName =
        Format(L"\\REGISTRY\\%s\\%s", m_hParent == HKEY_USERS ? L"USER" : L"MACHINE", m_pszSubKey);
    CEzReg hiveList(HKEY_LOCAL_MACHINE, kHiveListKey);
    return hiveList.QueryValue(nativeName.c_str());
}
