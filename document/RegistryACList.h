// Autocomplete for edit fields. Fields that take a registry path get the shell's
// autocomplete object fed by two CRegistryACList enumerators: one proposes root
// and subkey names as typed, the other the "HKEY_" forms of the root names. Fields
// that take value data get the shell's file-system autocomplete, switched by the
// two value-data options.
//
// MinGW's headers declare every shell interface and class used here (IAutoComplete2
// in shldisp.h, IACList and IObjMgr in shlobj.h, IAutoCompleteDropDown in shobjidl.h,
// the class ids in shlguid.h, the ids in libuuid), so none is declared again.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <shlwapi.h>  // the SHACF_ flags of CallSHAutoComplete

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEzReg;
class CRegistryACListGroup;

// One source of proposals. A proposal is m_strExpand + m_strPrefix + a subkey name
// of m_strPath (a root name at the computer level): every name, however many. The
// shell reads the whole list at each expansion, so the names of a key come from
// the process's name cache (registry/SubKeyNames.h), read whole, on several
// threads when there are many, and read again only once the key has changed. The
// shell's autocomplete calls it on the edit control's thread; a lock still guards
// the enumeration state, because the program may drop the open key from its own
// code at any time.
class CRegistryACList final : public IEnumString, public IACList {
public:
    // Reference count 0: the first QueryInterface takes the first reference. The
    // lists of one autocomplete share a group, so that their keys can be closed
    // together (ReleaseAutoCompleteHandles); clones join their source's group.
    explicit CRegistryACList(const wchar_t* prefix, std::shared_ptr<CRegistryACListGroup> group = nullptr);
    CRegistryACList(const CRegistryACList&) = delete;
    CRegistryACList& operator=(const CRegistryACList&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IEnumString
    HRESULT STDMETHODCALLTYPE Next(ULONG count, LPOLESTR* strings, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumString** clone) override;
    // IACList
    HRESULT STDMETHODCALLTYPE Expand(PCWSTR text) override;

    // Closes the key being enumerated; the next Next starts again from the first
    // subkey, as after Reset, but the expansion is kept.
    void ReleaseHandles();

    // Test seam: the allocator of the proposal texts (CoTaskMemAlloc when null).
    static void* (*s_pfnAllocString)(SIZE_T bytes);

    LONG m_cRef = 0;             // changed atomically
    std::wstring m_strExpand;    // the text last given to Expand
    std::wstring m_strPath;      // its internal key path; empty when it names no key
    std::wstring m_strPrefix;    // put between the typed text and each name: "" or "HKEY_"
    CEzReg* m_pEnum = nullptr;   // the key being enumerated, owned; null until the first Next;
                                 // its m_nSubKeyIndex is the position in m_names
    BOOL m_bEnded = FALSE;       // the enumeration ran out (m_pEnum is then closed)

private:
    ~CRegistryACList();  // only Release destroys the object

    BOOL HasProposals() const;
    HRESULT Step();
    void DropEnumeration();
    HRESULT StartAt(DWORD subKeyIndex);
    LPOLESTR CopyProposal(const wchar_t* name) const;
    // Opens m_pEnum and takes the key's names (none at the computer level, whose
    // five roots the reader lists itself).
    HRESULT OpenEnumeration();

    std::shared_ptr<const std::vector<std::wstring>> m_names;
    const wchar_t* m_pszCurrent = nullptr;  // the name Step moved to

    std::mutex m_lock;
    std::shared_ptr<CRegistryACListGroup> m_group;
};

// The lists that feed one autocomplete object. Lists join when they are made and
// leave when they are destroyed, so the group only ever holds live lists.
class CRegistryACListGroup {
public:
    void Add(CRegistryACList* list);
    void Remove(CRegistryACList* list);
    // Closes the enumerated key of every list; returns the number of lists.
    size_t ReleaseHandles();
    // The live lists, each with a reference of its own for the caller to release.
    std::vector<IEnumString*> AddRefLists();

private:
    std::mutex m_lock;
    std::vector<CRegistryACList*> m_lists;
};

// Attaches the registry autocomplete to an edit control; the object is stored in
// *autoComplete, which the caller keeps while the edit lives and gives back with
// ReleaseAutoComplete. FALSE (and null) when the shell's object cannot be made.
BOOL SetupRegistryAutoComplete(IAutoComplete** autoComplete, HWND edit);
// Whether the autocomplete's drop-down list is showing; FALSE without an object.
BOOL IsAutoCompleteDropDownVisible(IAutoComplete* const* autoComplete);
// Releases the object (when there is one) and sets the place to null.
void ReleaseAutoComplete(IAutoComplete** autoComplete);
// Closes every registry key that the lists of an autocomplete set up by
// SetupRegistryAutoComplete hold open, so that none keeps a hive from being
// unloaded; the address bar calls it when it loses the focus or the location
// changes. Returns the number of lists reached (0 for any other object).
size_t ReleaseAutoCompleteHandles(IAutoComplete* autoComplete);
// Test seam: the lists that feed an autocomplete set up by SetupRegistryAutoComplete
// (none for any other object), each with a reference for the caller to release, so
// that a test can read from them as a shell that enumerates lazily would.
std::vector<IEnumString*> GetAutoCompleteLists(IAutoComplete* autoComplete);

// File-system autocomplete on a value-data edit, switched by the two value-data
// options; nothing at all when both are off.
void EnableValueDataAutoComplete(HWND edit);
// SHAutoComplete of SHLWAPI.DLL, bound at run time: TRUE when it succeeds; FALSE
// for a null edit or when the library or the function cannot be had.
BOOL CallSHAutoComplete(HWND edit, DWORD flags);

// Test seam: SHAutoComplete goes through a replaceable handler, so that tests can
// capture the flags (SHAutoComplete does nothing under Wine). An empty handler
// restores the system's function; returns the previous handler.
using SHAutoCompleteHandler = std::function<HRESULT(HWND edit, DWORD flags)>;
SHAutoCompleteHandler SetSHAutoCompleteHandler(SHAutoCompleteHandler handler);
