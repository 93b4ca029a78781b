#include "document/RegistryACList.h"

#include "framework/ReplaceableHandler.h"

#include "core/Options.h"
#include "framework/SystemPaths.h"
#include "registry/EzReg.h"
#include "registry/RegPath.h"
#include "registry/SubKeyNames.h"

#include <algorithm>
#include <map>
#include <new>

void* (*CRegistryACList::s_pfnAllocString)(SIZE_T bytes) = nullptr;

// ---------------------------------------------------------------------------
// The enumerator

CRegistryACList::CRegistryACList(const wchar_t* prefix, std::shared_ptr<CRegistryACListGroup> group)
    : m_strPrefix(prefix != nullptr ? prefix : L""), m_group(std::move(group))
{
    if (m_group)
        m_group->Add(this);
}

CRegistryACList::~CRegistryACList()
{
    // Leave the group first, so that it no longer reaches a list on its way out.
    if (m_group)
        m_group->Remove(this);
    delete m_pEnum;
}

HRESULT STDMETHODCALLTYPE CRegistryACList::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumString)) {
        *object = static_cast<IEnumString*>(this);
    } else if (IsEqualIID(iid, IID_IACList)) {
        *object = static_cast<IACList*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CRegistryACList::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG STDMETHODCALLTYPE CRegistryACList::Release()
{
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CRegistryACList::Expand(PCWSTR text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    DropEnumeration();
    m_strExpand = text != nullptr ? text : L"";
    // A lone character (the shell expands "\" this way) keeps the path as it was.
    if (m_strExpand.size() > 1)
        ParseRegistryPath(m_strPath, m_strExpand.c_str());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRegistryACList::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_strExpand.clear();
    m_strPath.clear();
    DropEnumeration();
    return S_OK;
}

void CRegistryACList::ReleaseHandles()
{
    std::lock_guard<std::mutex> guard(m_lock);
    DropEnumeration();
}

// Forgets the enumeration, closing its key: the next Next starts a new one.
void CRegistryACList::DropEnumeration()
{
    delete m_pEnum;
    m_pEnum = nullptr;
    m_names.reset();
    m_pszCurrent = nullptr;
    m_bEnded = FALSE;
}

BOOL CRegistryACList::HasProposals() const
{
    // A typed text that names no key gives nothing, except the lone "\" that
    // stands for the computer level.
    if (m_strPath.empty() && !m_strExpand.empty() && m_strExpand != L"\\")
        return FALSE;
    // The "HKEY_" forms exist for the root names only.
    return m_strPrefix.empty() || m_strPath.empty();
}

HRESULT CRegistryACList::OpenEnumeration()
{
    m_pEnum = new (std::nothrow) CEzReg(m_strPath);
    if (m_pEnum == nullptr)
        return E_OUTOFMEMORY;
    m_pEnum->m_nSubKeyIndex = 0;
    if (m_strPath.empty())
        return S_OK;  // the computer level: the reader lists the roots
    // Opened once, with what the count and last-write time and the names need.
    if (!m_pEnum->EnsureOpen(KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE) || m_pEnum->m_hKey == nullptr)
        return S_FALSE;
    m_names = CSubKeyNameCache::Instance().Get(m_pEnum->m_hKey, m_strPath);
    return m_names ? S_OK : S_FALSE;
}

// Moves to the next subkey name that can be offered: S_OK with the name in
// m_pszCurrent, S_FALSE at the end of the list, E_OUTOFMEMORY when the registry
// object cannot be made. A name that the path text cannot carry (a null ends it,
// the parser drops control characters) is passed over: chosen, it would open
// another key or none. At the end the key is closed at once, but the end is
// remembered: the list stays empty until the next expansion or reset.
HRESULT CRegistryACList::Step()
{
    if (m_bEnded)
        return S_FALSE;
    BOOL found = FALSE;
    if (m_pEnum == nullptr) {
        const HRESULT opened = OpenEnumeration();
        if (FAILED(opened)) {
            DropEnumeration();
            return opened;
        }
        found = opened == S_OK;
    } else {
        found = TRUE;
    }
    while (found) {
        std::wstring_view name;
        if (m_names) {
            const DWORD index = m_pEnum->m_nSubKeyIndex;
            found = index < m_names->size();
            if (found) {
                name = (*m_names)[index];
                ++m_pEnum->m_nSubKeyIndex;
            }
        } else {
            found = m_pEnum->NextSubKey();
            name = std::wstring_view(m_pEnum->m_szSubKeyName, m_pEnum->m_dwSubKeyNameLength);
        }
        if (found && IsPathTextName(name)) {
            m_pszCurrent = name.data();  // no null inside: its text ends where the name does
            return S_OK;
        }
    }
    delete m_pEnum;
    m_pEnum = nullptr;
    m_names.reset();
    m_pszCurrent = nullptr;
    m_bEnded = TRUE;
    return S_FALSE;
}

LPOLESTR CRegistryACList::CopyProposal(const wchar_t* name) const
{
    const std::wstring text = m_strExpand + m_strPrefix + name;
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* block = static_cast<LPOLESTR>(s_pfnAllocString != nullptr ? s_pfnAllocString(bytes)
                                                                      : CoTaskMemAlloc(bytes));
    if (block != nullptr)
        std::copy(text.c_str(), text.c_str() + text.size() + 1, block);
    return block;
}

HRESULT STDMETHODCALLTYPE CRegistryACList::Next(ULONG count, LPOLESTR* strings, ULONG* fetched)
{
    if (fetched != nullptr)
        *fetched = 0;
    if (count > 0 && strings == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!HasProposals())
        return S_FALSE;
    // Where this call started, so that a failure can put everything back.
    const BOOL hadEnum = m_pEnum != nullptr;
    const DWORD startIndex = hadEnum ? m_pEnum->m_nSubKeyIndex : 0;
    ULONG stored = 0;
    HRESULT result = S_OK;
    while (stored < count) {
        result = Step();
        if (result != S_OK)
            break;
        strings[stored] = CopyProposal(m_pszCurrent);
        if (strings[stored] == nullptr) {
            result = E_OUTOFMEMORY;
            break;
        }
        ++stored;
    }
    if (FAILED(result)) {
        // No half-stored answer: free this call's texts and step back to where it began.
        for (ULONG i = 0; i < stored; ++i) {
            CoTaskMemFree(strings[i]);
            strings[i] = nullptr;
        }
        if (hadEnum && m_pEnum != nullptr) {
            m_pEnum->m_nSubKeyIndex = startIndex;
        } else {
            DropEnumeration();
        }
        return result;
    }
    if (fetched != nullptr)
        *fetched = stored;
    return stored == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CRegistryACList::Skip(ULONG count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pEnum == nullptr)
        return S_FALSE;
    for (ULONG i = 0; i < count; ++i) {
        if (Step() != S_OK)
            return S_FALSE;
    }
    return S_OK;
}

// Gives a new list its own enumeration positioned at a subkey index.
HRESULT CRegistryACList::StartAt(DWORD subKeyIndex)
{
    m_pEnum = new (std::nothrow) CEzReg(m_strPath);
    if (m_pEnum == nullptr)
        return E_OUTOFMEMORY;
    // Opened now, so that a key that has gone since fails the clone instead of
    // leaving an unopened object that would enumerate as the computer level.
    if (!m_pEnum->EnsureOpen(KEY_ENUMERATE_SUB_KEYS))
        return HRESULT_FROM_WIN32(m_pEnum->m_lError != ERROR_SUCCESS ? m_pEnum->m_lError : ERROR_FILE_NOT_FOUND);
    m_pEnum->m_nSubKeyIndex = subKeyIndex;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRegistryACList::Clone(IEnumString** clone)
{
    if (clone == nullptr)
        return E_POINTER;
    *clone = nullptr;
    std::wstring expand;
    std::wstring path;
    BOOL ended = FALSE;
    BOOL hasEnum = FALSE;
    DWORD index = 0;
    std::shared_ptr<const std::vector<std::wstring>> names;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        expand = m_strExpand;
        path = m_strPath;
        ended = m_bEnded;
        hasEnum = m_pEnum != nullptr;
        index = hasEnum ? m_pEnum->m_nSubKeyIndex : 0;
        names = m_names;
    }
    // Made outside the lock: joining the group takes the group's lock, which
    // ReleaseHandles of the group holds while it takes each list's lock.
    auto* copy = new (std::nothrow) CRegistryACList(m_strPrefix.c_str(), m_group);
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    copy->AddRef();
    HRESULT result = S_OK;
    {
        // The group already reaches the new list.
        std::lock_guard<std::mutex> guard(copy->m_lock);
        copy->m_strExpand = std::move(expand);
        copy->m_strPath = std::move(path);
        copy->m_bEnded = ended;
        if (hasEnum) {
            result = copy->StartAt(index);
            copy->m_names = std::move(names);  // the same list, read by position
        }
    }
    if (FAILED(result)) {
        copy->Release();
        return result;
    }
    *clone = copy;
    return S_OK;
}

// ---------------------------------------------------------------------------
// The group

void CRegistryACListGroup::Add(CRegistryACList* list)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lists.push_back(list);
}

void CRegistryACListGroup::Remove(CRegistryACList* list)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lists.erase(std::remove(m_lists.begin(), m_lists.end(), list), m_lists.end());
}

size_t CRegistryACListGroup::ReleaseHandles()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (CRegistryACList* list : m_lists)
        list->ReleaseHandles();
    return m_lists.size();
}

std::vector<IEnumString*> CRegistryACListGroup::AddRefLists()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<IEnumString*> lists;
    for (CRegistryACList* list : m_lists) {
        // A list whose last reference is going is only waiting to leave the group.
        LONG count = InterlockedCompareExchange(&list->m_cRef, 0, 0);
        while (count > 0) {
            const LONG seen = InterlockedCompareExchange(&list->m_cRef, count + 1, count);
            if (seen == count) {
                lists.push_back(list);
                break;
            }
            count = seen;
        }
    }
    return lists;
}

// ---------------------------------------------------------------------------
// Attaching autocomplete to edit controls

namespace {

// Holds one COM reference and gives it back when it goes.
template <typename T>
class CInterfaceRef {
public:
    CInterfaceRef() = default;
    ~CInterfaceRef()
    {
        if (m_p != nullptr)
            m_p->Release();
    }
    CInterfaceRef(const CInterfaceRef&) = delete;
    CInterfaceRef& operator=(const CInterfaceRef&) = delete;

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    void** Put() { return reinterpret_cast<void**>(&m_p); }

private:
    T* m_p = nullptr;
};

// The groups of the autocomplete objects that SetupRegistryAutoComplete made,
// until ReleaseAutoComplete gives them back. The shell's object keeps the lists
// to itself, so this is the program's only way to reach them.
std::mutex g_groupsLock;
std::map<IAutoComplete*, std::shared_ptr<CRegistryACListGroup>> g_groups;

void RememberGroup(IAutoComplete* autoComplete, std::shared_ptr<CRegistryACListGroup> group)
{
    std::lock_guard<std::mutex> guard(g_groupsLock);
    g_groups[autoComplete] = std::move(group);
}

std::shared_ptr<CRegistryACListGroup> FindGroup(IAutoComplete* autoComplete, BOOL forget)
{
    std::lock_guard<std::mutex> guard(g_groupsLock);
    auto it = g_groups.find(autoComplete);
    if (it == g_groups.end())
        return nullptr;
    std::shared_ptr<CRegistryACListGroup> group = it->second;
    if (forget)
        g_groups.erase(it);
    return group;
}

// A new list, as its IUnknown (one reference), or null.
IUnknown* MakeList(const wchar_t* prefix, const std::shared_ptr<CRegistryACListGroup>& group)
{
    auto* list = new (std::nothrow) CRegistryACList(prefix, group);
    if (list == nullptr)
        return nullptr;
    IUnknown* unknown = nullptr;
    list->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    return unknown;
}

}  // namespace

BOOL SetupRegistryAutoComplete(IAutoComplete** autoComplete, HWND edit)
{
    if (autoComplete == nullptr)
        return FALSE;
    if (FAILED(CoCreateInstance(CLSID_AutoComplete, nullptr, CLSCTX_INPROC_SERVER, IID_IAutoComplete,
                                reinterpret_cast<void**>(autoComplete)))) {
        *autoComplete = nullptr;
        return FALSE;
    }
    auto group = std::make_shared<CRegistryACListGroup>();
    CInterfaceRef<IUnknown> names;
    *names.Put() = MakeList(L"", group);
    if (names.Get() == nullptr) {
        ReleaseAutoComplete(autoComplete);
        return FALSE;
    }
    CInterfaceRef<IObjMgr> multi;
    CInterfaceRef<IUnknown> hkeyNames;
    if (SUCCEEDED(CoCreateInstance(CLSID_ACLMulti, nullptr, CLSCTX_INPROC_SERVER, IID_IObjMgr, multi.Put()))) {
        multi->Append(names.Get());
        *hkeyNames.Put() = MakeList(L"HKEY_", group);
        if (hkeyNames.Get() != nullptr)
            multi->Append(hkeyNames.Get());
    }
    IUnknown* source = multi.Get() != nullptr ? static_cast<IUnknown*>(multi.Get()) : names.Get();
    (*autoComplete)->Init(edit, source, nullptr, nullptr);
    CInterfaceRef<IAutoComplete2> options;
    if (SUCCEEDED((*autoComplete)->QueryInterface(IID_IAutoComplete2, options.Put())))
        options->SetOptions(ACO_AUTOSUGGEST | ACO_AUTOAPPEND | ACO_USETAB | ACO_UPDOWNKEYDROPSLIST);
    RememberGroup(*autoComplete, std::move(group));
    return TRUE;
}

BOOL IsAutoCompleteDropDownVisible(IAutoComplete* const* autoComplete)
{
    if (autoComplete == nullptr || *autoComplete == nullptr)
        return FALSE;
    CInterfaceRef<IAutoCompleteDropDown> dropDown;
    if (FAILED((*autoComplete)->QueryInterface(IID_IAutoCompleteDropDown, dropDown.Put())))
        return FALSE;
    DWORD status = 0;
    if (FAILED(dropDown->GetDropDownStatus(&status, nullptr)))
        return FALSE;
    return (status & ACDD_VISIBLE) != 0;
}

void ReleaseAutoComplete(IAutoComplete** autoComplete)
{
    if (autoComplete == nullptr || *autoComplete == nullptr)
        return;
    // The shell's object may outlive this reference (it stays attached to its
    // edit), so its lists close their keys now.
    if (std::shared_ptr<CRegistryACListGroup> group = FindGroup(*autoComplete, TRUE))
        group->ReleaseHandles();
    (*autoComplete)->Release();
    *autoComplete = nullptr;
}

size_t ReleaseAutoCompleteHandles(IAutoComplete* autoComplete)
{
    std::shared_ptr<CRegistryACListGroup> group = FindGroup(autoComplete, FALSE);
    return group ? group->ReleaseHandles() : 0;
}

std::vector<IEnumString*> GetAutoCompleteLists(IAutoComplete* autoComplete)
{
    std::shared_ptr<CRegistryACListGroup> group = FindGroup(autoComplete, FALSE);
    return group ? group->AddRefLists() : std::vector<IEnumString*>();
}

// ---------------------------------------------------------------------------
// File-system autocomplete for value data

namespace {

CReplaceableHandler<SHAutoCompleteHandler> g_shAutoCompleteHandler;

using SHAutoCompleteFunction = HRESULT(WINAPI*)(HWND, DWORD);

// SHLWAPI.DLL, loaded once from the system folder by its full path, so that a
// file of that name beside the program can never stand in for it.
HMODULE GetShlwapi()
{
    static const HMODULE module = LoadSystemLibrary(L"SHLWAPI.DLL");
    return module;
}

}  // namespace

SHAutoCompleteHandler SetSHAutoCompleteHandler(SHAutoCompleteHandler handler)
{
    return g_shAutoCompleteHandler.Set(std::move(handler));
}

BOOL CallSHAutoComplete(HWND edit, DWORD flags)
{
    if (edit == nullptr)
        return FALSE;
    SHAutoCompleteHandler handler = g_shAutoCompleteHandler.Get();
    if (handler)
        return SUCCEEDED(handler(edit, flags));
    const HMODULE shlwapi = GetShlwapi();
    if (shlwapi == nullptr)
        return FALSE;
    const auto function =
        reinterpret_cast<SHAutoCompleteFunction>(reinterpret_cast<void*>(GetProcAddress(shlwapi, "SHAutoComplete")));
    if (function == nullptr)
        return FALSE;
    return SUCCEEDED(function(edit, flags));
}

void EnableValueDataAutoComplete(HWND edit)
{
    const BOOL autoAppend = COptions::GetUseAutoAppendForValueData() != 0;
    const BOOL autoSuggest = COptions::GetUseAutoSuggestForValueData() != 0;
    if (!autoAppend && !autoSuggest)
        return;
    const DWORD flags = SHACF_FILESYSTEM | SHACF_USETAB |
                        (autoAppend ? SHACF_AUTOAPPEND_FORCE_ON : SHACF_AUTOAPPEND_FORCE_OFF) |
                        (autoSuggest ? SHACF_AUTOSUGGEST_FORCE_ON : SHACF_AUTOSUGGEST_FORCE_OFF);
    CallSHAutoComplete(edit, flags);
}
