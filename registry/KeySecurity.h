// The key permissions editor: the callback object through which the system's
// security editor (EditSecurity of the access-control library) reads and writes
// one registry key's security descriptor, names the key rights and inheritance
// choices, and maps generic rights to key rights; and EditKeyPermissions, which
// shows that editor.
#pragma once

#include <windows.h>
#include <aclui.h>

#include <string>

// The interface identifier of ISecurityInformation (the system headers here
// declare the interface without it).
inline constexpr IID kIidSecurityInformation = {0x965fc360, 0x16ff, 0x11d0, {0x91, 0xcb, 0x00, 0xaa, 0x00, 0xbb, 0xb7, 0x23}};

// The IUnknown part and the object information, shared by security objects of any kind.
class SecInfoBase : public ISecurityInformation {
public:
    // objectName: the name handed to the security functions (a copy is kept); the
    // editor shows the text after its last backslash, at most 127 characters.
    explicit SecInfoBase(const std::wstring& objectName, const std::wstring& displaySource);
    virtual ~SecInfoBase();
    SecInfoBase(const SecInfoBase&) = delete;
    SecInfoBase& operator=(const SecInfoBase&) = delete;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetObjectInformation)(PSI_OBJECT_INFO pObjectInfo) override;
    STDMETHOD(PropertySheetPageCallback)(HWND hwnd, UINT uMsg, SI_PAGE_TYPE uPage) override;

    const wchar_t* GetObjectName() const { return m_strObjectName.c_str(); }
    const wchar_t* GetDisplayName() const { return m_szName; }

protected:
    // The editor calls in on one thread: the count needs no interlocking.
    ULONG m_cRef = 1;
    std::wstring m_strObjectName;
    wchar_t m_szName[128] = {};
};

// A registry key's security for the editor.
class CRegKeySecurityInfo : public SecInfoBase {
public:
    // path: an internal key path; the security functions get it with its root
    // spelled as they expect (SecurityObjectName).
    explicit CRegKeySecurityInfo(const std::wstring& path);
    ~CRegKeySecurityInfo() override;

    // The rights listed on the editor's pages, and the one new entries start with.
    static constexpr ULONG kAccessCount = 13;
    static constexpr ULONG kDefaultAccess = 1;
    static constexpr ULONG kInheritTypeCount = 3;

    STDMETHOD(GetSecurity)(SECURITY_INFORMATION RequestedInformation, PSECURITY_DESCRIPTOR* ppSecurityDescriptor,
                           BOOL fDefault) override;
    STDMETHOD(SetSecurity)(SECURITY_INFORMATION SecurityInformation,
                           PSECURITY_DESCRIPTOR pSecurityDescriptor) override;
    STDMETHOD(GetAccessRights)(const GUID* pguidObjectType, DWORD dwFlags, PSI_ACCESS* ppAccess, ULONG* pcAccesses,
                               ULONG* piDefaultAccess) override;
    STDMETHOD(MapGeneric)(const GUID* pguidObjectType, UCHAR* pAceFlags, ACCESS_MASK* pMask) override;
    STDMETHOD(GetInheritTypes)(PSI_INHERIT_TYPE* ppInheritTypes, ULONG* pcInheritTypes) override;
};

// Shows the system's security editor, modal, on the key at path (an internal key
// path), owned by the calling thread's main window. When the access-control
// library or its editor is missing, says so in a message box instead.
void EditKeyPermissions(const wchar_t* path);

// Tests: the library's file name in the system folder (null puts "aclui.dll"
// back), to see what happens where it is missing. Returns the previous name.
const wchar_t* SetSecurityEditorLibraryName(const wchar_t* fileName);
