#include "app/ShellRegistration.h"

#include <shlobj.h>

#include "framework/DocTemplate.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"

namespace {

// The name the shell shows for both type keys, whatever the document string says.
constexpr const wchar_t* kTypeName = L"Registry Shortcut";
// The URL scheme registered besides the file type.
constexpr const wchar_t* kUrlScheme = L"reg";

void NotifyAssociationsChanged()
{
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace

CShellRegistration::CShellRegistration(const wchar_t* classesSubPath) : m_notifyShell(NotifyAssociationsChanged)
{
    // Creating subkeys is the only right the writes below need on the classes key
    // itself; each subkey is opened with its own rights. The key is created when
    // missing (a fresh profile may not have it yet).
    RegCreateKeyExW(HKEY_CURRENT_USER, classesSubPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                    KEY_CREATE_SUB_KEY | KEY_WOW64_64KEY, nullptr, m_classes.Put(), nullptr);
}

BOOL CShellRegistration::SetClassesRootDefault(const wchar_t* subKey, const wchar_t* text)
{
    if (!m_classes)
        return FALSE;
    wchar_t stored[260] = {};
    LONG size = sizeof(stored);
    if (RegQueryValueW(m_classes.Get(), subKey, stored, &size) == ERROR_SUCCESS && EqualsNoCase(stored, text))
        return FALSE;
    const DWORD bytes = static_cast<DWORD>(wcslen(text) * 2 + 2);
    return RegSetValueW(m_classes.Get(), subKey, REG_SZ, text, bytes) == ERROR_SUCCESS;
}

BOOL CShellRegistration::RegisterShellType(const wchar_t* typeId)
{
    SetClassesRootDefault(typeId, kTypeName);

    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);

    SetClassesRootDefault(Format(L"%s\\shell\\open\\command", typeId).c_str(),
                          Format(L"\"%s\" \"%%1\"", program).c_str());

    // Written at every start; a failure leaves the key as it was.
    if (m_classes) {
        CEzReg typeKey(m_classes.Get(), typeId);
        for (const wchar_t* name : {L"URL Protocol", L"IsShortcut", L"NeverShowExt"})
            typeKey.SetValueFromText(name, std::wstring(), REG_SZ);
    }

    return SetClassesRootDefault(Format(L"%s\\DefaultIcon", typeId).c_str(), program);
}

BOOL CShellRegistration::RegisterAll(const std::wstring& typeId, const std::wstring& extension)
{
    BOOL changed = FALSE;
    if (!typeId.empty()) {
        changed = RegisterShellType(typeId.c_str());
        if (!extension.empty() && SetClassesRootDefault(extension.c_str(), typeId.c_str()))
            changed = TRUE;
    }
    if (RegisterShellType(kUrlScheme))
        changed = TRUE;
    // Only a new icon or extension changes what the shell shows.
    if (changed && m_notifyShell)
        m_notifyShell();
    return changed;
}

BOOL RegisterDocumentTypes(const CDocTemplate& docTemplate, CShellRegistration& registration)
{
    std::wstring typeId;
    std::wstring extension;
    docTemplate.GetDocString(typeId, CDocTemplate::regFileTypeId);
    docTemplate.GetDocString(extension, CDocTemplate::filterExt);
    return registration.RegisterAll(typeId, extension);
}
