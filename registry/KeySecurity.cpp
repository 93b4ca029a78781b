/*
 * Serves a registry key's security to the system's security editor and shows that editor.
 * SecInfoBase keeps the COM reference count, the name passed to the security functions and the
 * short name shown as the editor's title. CRegKeySecurityInfo reads and writes the descriptor
 * through the seams function pointers, enabling the security privilege only while a call touches
 * the system access list, and hands out fixed tables of rights, inheritance choices and the
 * generic mapping. EditKeyPermissions finds EditSecurity, either from the seam or from the library
 * loaded from the system folder, and runs it modally on a new object, dropping its own reference
 * afterwards.
 */
#include "registry/KeySecurity.h"

#include "framework/App.h"
#include "framework/Handles.h"
#include "framework/MsgBox.h"
#include "framework/SystemPaths.h"
#include "registry/Ownership.h"
#include "registry/RegistrySeams.h"
#include "registry/Security.h"
#include "res/resource.h"

#include <aclapi.h>

#include <algorithm>
#include <cwchar>

namespace {

// Both the basic page's entries and CONTAINER_INHERIT_ACE where the right applies
// to subkeys as the basic page grants it.
constexpr DWORD kGeneral = SI_ACCESS_GENERAL;
constexpr DWORD kSpecific = SI_ACCESS_SPECIFIC;

// Entries flagged general appear on the basic page and specific ones on the advanced page;
// kDefaultAccess (1) selects Read for new entries, and the array's size is fixed by kAccessCount.
SI_ACCESS g_accessRights[CRegKeySecurityInfo::kAccessCount] = {
    {&GUID_NULL, KEY_ALL_ACCESS, L"Full Control", kGeneral | CONTAINER_INHERIT_ACE},
    {&GUID_NULL, KEY_READ, L"Read", kGeneral | CONTAINER_INHERIT_ACE},
    {&GUID_NULL, KEY_ALL_ACCESS, L"Full Control", kSpecific},
    {&GUID_NULL, KEY_QUERY_VALUE, L"Query value", kSpecific},
    {&GUID_NULL, KEY_SET_VALUE, L"Set value", kSpecific},
    {&GUID_NULL, KEY_CREATE_SUB_KEY, L"Create subkey", kSpecific},
    {&GUID_NULL, KEY_ENUMERATE_SUB_KEYS, L"Enumerate subkeys", kSpecific},
    {&GUID_NULL, KEY_NOTIFY, L"Notify", kSpecific},
    {&GUID_NULL, KEY_CREATE_LINK, L"Create Link", kSpecific},
    {&GUID_NULL, DELETE, L"Delete", kSpecific},
    {&GUID_NULL, WRITE_DAC, L"Write DAC", kSpecific},
    {&GUID_NULL, WRITE_OWNER, L"Write Owner", kSpecific},
    {&GUID_NULL, READ_CONTROL, L"Read Control", kSpecific | CONTAINER_INHERIT_ACE},
};

// The inheritance flags that each choice gives a new entry: none, subkeys as well, or subkeys but
// not this key.
SI_INHERIT_TYPE g_inheritTypes[CRegKeySecurityInfo::kInheritTypeCount] = {
    {&GUID_NULL, 0, L"This key only"},
    {&GUID_NULL, CONTAINER_INHERIT_ACE, L"This key and subkeys"},
    {&GUID_NULL, CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE, L"Subkeys only"},
};

// Used by MapGeneric, so GENERIC_READ becomes KEY_READ and GENERIC_ALL becomes KEY_ALL_ACCESS.
GENERIC_MAPPING g_keyMapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};

// Looked up in the system folder only; tests may change it through SetSecurityEditorLibraryName.
const wchar_t* g_libraryName = L"aclui.dll";

HRESULT ToHResult(DWORD code)
{
    // ERROR_SUCCESS (0) maps to S_OK, so a successful system call reads as success to the editor.
    return HRESULT_FROM_WIN32(code);
}

// Reading or writing a system access list needs the security privilege; it is
// held only for the call.
bool TouchesSacl(SECURITY_INFORMATION information)
{
    return (information & SACL_SECURITY_INFORMATION) != 0;
}

}  // namespace

// ---- SecInfoBase ---------------------------------------------------------------

SecInfoBase::SecInfoBase(const std::wstring& objectName, const std::wstring& displaySource)
    : m_strObjectName(objectName)
{
    // The display name is the text after the last backslash, or the whole source when it has none;
    // for example, "HKLM\Software\Foo" shows as "Foo".
    const size_t slash = displaySource.rfind(L'\\');
    const std::wstring last = slash == std::wstring::npos ? displaySource : displaySource.substr(slash + 1);
    // Capped at 127 characters so the terminator always fits in the 128-character buffer.
    const size_t length = std::min<size_t>(last.size(), std::size(m_szName) - 1);
    wmemcpy(m_szName, last.c_str(), length);
    m_szName[length] = L'\0';
}

SecInfoBase::~SecInfoBase() = default;

STDMETHODIMP SecInfoBase::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    // Both interfaces are served by the same pointer, and the caller gets its own reference.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIidSecurityInformation)) {
        *ppv = static_cast<ISecurityInformation*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SecInfoBase::AddRef()
{
    return ++m_cRef;
}

STDMETHODIMP_(ULONG) SecInfoBase::Release()
{
    // The count is taken into a local before delete, because the member is gone once the object is
    // freed.
    const ULONG count = --m_cRef;
    if (count == 0)
        delete this;
    return count;
}

STDMETHODIMP SecInfoBase::GetObjectInformation(PSI_OBJECT_INFO pObjectInfo)
{
    if (pObjectInfo == nullptr)
        return E_POINTER;
    // Asks for the permissions, owner and auditing pages and the advanced button; SI_CONTAINER
    // makes the editor offer the inheritance choices.
    pObjectInfo->dwFlags = SI_EDIT_PERMS | SI_EDIT_OWNER | SI_EDIT_AUDITS | SI_CONTAINER | SI_ADVANCED;
    pObjectInfo->hInstance = nullptr;
    pObjectInfo->pszServerName = const_cast<LPWSTR>(L"");  // the local computer
    pObjectInfo->pszObjectName = m_szName;
    return S_OK;
}

STDMETHODIMP SecInfoBase::PropertySheetPageCallback(HWND, UINT, SI_PAGE_TYPE)
{
    return S_OK;
}

// ---- CRegKeySecurityInfo ---------------------------------------------------------

CRegKeySecurityInfo::CRegKeySecurityInfo(const std::wstring& path) : SecInfoBase(SecurityObjectName(path), path) {}

CRegKeySecurityInfo::~CRegKeySecurityInfo() = default;

STDMETHODIMP CRegKeySecurityInfo::GetSecurity(SECURITY_INFORMATION RequestedInformation,
                                              PSECURITY_DESCRIPTOR* ppSecurityDescriptor, BOOL)
{
    if (ppSecurityDescriptor == nullptr)
        return E_POINTER;
    *ppSecurityDescriptor = nullptr;
    // The scope stays alive until the function returns, so the privilege is held across the read
    // and released afterwards.
    CPrivilegeScope privilege(TouchesSacl(RequestedInformation) ? std::initializer_list<const wchar_t*>{SE_SECURITY_NAME}
                                                                 : std::initializer_list<const wchar_t*>{});
    // The descriptor comes from the system's local heap; the editor frees it.
    return ToHResult(seams::g_pfnGetNamedSecurityInfo(m_strObjectName.c_str(), SE_REGISTRY_KEY, RequestedInformation,
                                                      nullptr, nullptr, nullptr, nullptr, ppSecurityDescriptor));
}

STDMETHODIMP CRegKeySecurityInfo::SetSecurity(SECURITY_INFORMATION SecurityInformation,
                                              PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
    if (pSecurityDescriptor == nullptr)
        return E_POINTER;
    SECURITY_INFORMATION information = SecurityInformation;
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;
    PACL sacl = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    // Only the parts that the editor asked to change are taken from the descriptor; the rest stay
    // null.
    if (information & OWNER_SECURITY_INFORMATION)
        GetSecurityDescriptorOwner(pSecurityDescriptor, &owner, &defaulted);
    if (information & GROUP_SECURITY_INFORMATION)
        GetSecurityDescriptorGroup(pSecurityDescriptor, &group, &defaulted);
    if (information & DACL_SECURITY_INFORMATION)
        GetSecurityDescriptorDacl(pSecurityDescriptor, &present, &dacl, &defaulted);
    if (information & SACL_SECURITY_INFORMATION)
        GetSecurityDescriptorSacl(pSecurityDescriptor, &present, &sacl, &defaulted);

    // The protection of a list is set with that list only: added to a change of the
    // owner alone it would change the key's inheritance as a side effect.
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // When the control word cannot be read, no protection flag is added, and the inheritance state
    // is left to the set call's default.
    if (GetSecurityDescriptorControl(pSecurityDescriptor, &control, &revision)) {
        if (information & DACL_SECURITY_INFORMATION)
            information |= (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                         : UNPROTECTED_DACL_SECURITY_INFORMATION;
        if (information & SACL_SECURITY_INFORMATION)
            information |= (control & SE_SACL_PROTECTED) ? PROTECTED_SACL_SECURITY_INFORMATION
                                                         : UNPROTECTED_SACL_SECURITY_INFORMATION;
    }
    // Decided on the widened flags, although adding the protection flags never changes whether the
    // system access list is involved.
    CPrivilegeScope privilege(TouchesSacl(information) ? std::initializer_list<const wchar_t*>{SE_SECURITY_NAME}
                                                        : std::initializer_list<const wchar_t*>{});
    return ToHResult(seams::g_pfnSetNamedSecurityInfo(const_cast<LPWSTR>(m_strObjectName.c_str()), SE_REGISTRY_KEY,
                                                      information, owner, group, dacl, sacl));
}

STDMETHODIMP CRegKeySecurityInfo::GetAccessRights(const GUID*, DWORD, PSI_ACCESS* ppAccess, ULONG* pcAccesses,
                                                  ULONG* piDefaultAccess)
{
    if (ppAccess == nullptr || pcAccesses == nullptr || piDefaultAccess == nullptr)
        return E_POINTER;
    *ppAccess = g_accessRights;
    *pcAccesses = kAccessCount;
    *piDefaultAccess = kDefaultAccess;
    return S_OK;
}

STDMETHODIMP CRegKeySecurityInfo::MapGeneric(const GUID*, UCHAR*, ACCESS_MASK* pMask)
{
    if (pMask == nullptr)
        return E_POINTER;
    // Replaces generic bits with key rights in place, using g_keyMapping.
    MapGenericMask(pMask, &g_keyMapping);
    return S_OK;
}

STDMETHODIMP CRegKeySecurityInfo::GetInheritTypes(PSI_INHERIT_TYPE* ppInheritTypes, ULONG* pcInheritTypes)
{
    if (ppInheritTypes == nullptr || pcInheritTypes == nullptr)
        return E_POINTER;
    *ppInheritTypes = g_inheritTypes;
    *pcInheritTypes = kInheritTypeCount;
    return S_OK;
}

// ---- EditKeyPermissions ---------------------------------------------------------

const wchar_t* SetSecurityEditorLibraryName(const wchar_t* fileName)
{
    // Returning the old name lets a test put back whatever was set before.
    const wchar_t* previous = g_libraryName;
    // Null restores the default name.
    g_libraryName = fileName != nullptr ? fileName : L"aclui.dll";
    return previous;
}

void EditKeyPermissions(const wchar_t* path)
{
    // By its full path in the system folder, never through the search path, where a
    // file of the same name beside the program or in the current folder would win.
    seams::EditSecurityFn editSecurity = seams::g_pfnEditSecurity;
    // The library is loaded only when no seam function is set; CModule frees it when the function
    // returns, after the modal editor has closed.
    CModule library(editSecurity == nullptr ? LoadSystemLibrary(g_libraryName) : nullptr);
    if (library)
        editSecurity = reinterpret_cast<seams::EditSecurityFn>(::GetProcAddress(library.Get(), "EditSecurity"));
    if (editSecurity == nullptr) {
        // Freed before the message box, since nothing from it is used.
        library.Reset();
        AfxMessageBox(IDS_NO_SECURITY_EDITOR, MB_OK);
        return;
    }
    // A null path becomes an empty one. The object starts with a count of 1, which is this
    // function's own reference.
    auto* info = new CRegKeySecurityInfo(path != nullptr ? path : L"");
    editSecurity(AfxGetMainHwnd(), info);
    // Drops that reference; any reference the editor still holds keeps the object alive.
    info->Release();
}
