/*
 * Implements the giving side of OLE transfers as a list of entries, one per format in the order
 * first offered. Each entry holds either an owned global block or null for data rendered on
 * request. GetData and GetDataHere copy a cached block to the receiver or call the virtual render
 * hooks, and EnumFormatEtc and QueryGetData report only global-memory media. The object counts its
 * own references and deletes itself at zero. SetClipboard hands the creator's reference to the
 * clipboard, and DoDragDrop runs a drag with a drop source on the stack.
 */
#include "framework/OleDataSource.h"

#include <shlobj.h>

#include <cstring>

namespace {

// Ends the drag at the release of the button that started it, cancels it on Escape.
class CDropSource : public IDropSource {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDropSource) {
            *out = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of one drag, which OLE has finished with when it returns.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) override
    {
        // Escape cancels at once, even with a button still down.
        if (escapePressed)
            return DRAGDROP_S_CANCEL;
        // The drop happens once neither the left nor the right button is held.
        if ((keyState & (MK_LBUTTON | MK_RBUTTON)) == 0)
            return DRAGDROP_S_DROP;
        return S_OK;
    }
    // The system's own drag cursors are shown for every effect.
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

HGLOBAL DuplicateGlobalBlock(HGLOBAL block)
{
    if (block == nullptr)
        return nullptr;
    const SIZE_T size = GlobalSize(block);
    const void* source = GlobalLock(block);
    if (source == nullptr)
        return nullptr;
    // A zero-sized source still yields a one-byte block, so the copy is never a zero-byte
    // allocation. The memcpy copies size bytes, which is none in that case.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size != 0 ? size : 1);
    void* target = copy != nullptr ? GlobalLock(copy) : nullptr;
    if (target != nullptr) {
        std::memcpy(target, source, size);
        GlobalUnlock(copy);
    } else if (copy != nullptr) {
        GlobalFree(copy);
        copy = nullptr;
    }
    // The source is unlocked on every path after a successful lock and is never freed, because the
    // caller keeps it.
    GlobalUnlock(block);
    return copy;
}

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource()
{
    // Deletion comes only from Release at a zero count, since the destructor is protected.
    FreeEntries();
}

void COleDataSource::FreeEntries()
{
    // Only cached blocks are freed; delayed entries hold null.
    for (Entry& entry : m_entries) {
        if (entry.cached != nullptr)
            GlobalFree(entry.cached);
    }
    m_entries.clear();
}

COleDataSource::Entry* COleDataSource::Find(CLIPFORMAT format)
{
    for (Entry& entry : m_entries) {
        if (entry.format == format)
            return &entry;
    }
    return nullptr;
}

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block)
{
    // Replacing a format keeps its place in the offer order and frees the block it held. A null
    // block turns the format into one rendered on request.
    if (Entry* entry = Find(format)) {
        if (entry->cached != nullptr)
            GlobalFree(entry->cached);
        entry->cached = block;
        return;
    }
    // The source owns the block from here on and frees it in FreeEntries.
    m_entries.push_back({format, block});
}

void COleDataSource::DelayRenderData(CLIPFORMAT format)
{
    // Calling this for a cached format frees that block and leaves the format to the render hooks.
    CacheGlobalData(format, nullptr);
}

BOOL COleDataSource::SetClipboard()
{
    const HRESULT hr = OleSetClipboard(this);
    // The clipboard holds its own reference when it took the source.
    Release();
    return SUCCEEDED(hr);
}

void COleDataSource::FlushClipboard()
{
    // OLE's shutdown under Wine leaves only its own marshalling formats of a source
    // still in place, which no one can read once this process is gone. OLE acts
    // only on a source that this process put there.
    OleFlushClipboard();
}

DWORD COleDataSource::DoDragDrop(DWORD allowedEffects)
{
    CDropSource dropSource;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT hr = ::DoDragDrop(this, &dropSource, allowedEffects, &effect);
    // Any other result, including a cancellation or an error, reports no effect, whatever OLE left
    // in effect.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

STDMETHODIMP COleDataSource::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
        *out = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) COleDataSource::AddRef()
{
    // The count starts at 1, for the creator.
    return static_cast<ULONG>(InterlockedIncrement(&m_nRefs));
}

STDMETHODIMP_(ULONG) COleDataSource::Release()
{
    const LONG refs = InterlockedDecrement(&m_nRefs);
    // The destructor is virtual, so a derived class's destructor also runs here.
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

STDMETHODIMP COleDataSource::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    // Zeroing leaves tymed as TYMED_NULL and pUnkForRelease null. This tells the receiver it owns
    // whatever it gets, and tells OnRenderData to choose global memory.
    std::memset(medium, 0, sizeof(*medium));
    Entry* entry = Find(format->cfFormat);
    if (entry == nullptr)
        return DV_E_FORMATETC;
    if (entry->cached != nullptr) {
        if ((format->tymed & TYMED_HGLOBAL) == 0)
            return DV_E_TYMED;
        // The receiver frees what it gets; the cache stays for the next request.
        medium->hGlobal = DuplicateGlobalBlock(entry->cached);
        if (medium->hGlobal == nullptr)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        return S_OK;
    }
    // A delayed format goes to OnRenderData with the zeroed medium. With the default hooks it
    // fails, and the receiver sees DV_E_FORMATETC.
    return OnRenderData(format, medium) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::GetDataHere(FORMATETC* format, STGMEDIUM* medium)
{
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    // The caller supplies the block, and only a global memory block can be filled.
    if (medium->tymed != TYMED_HGLOBAL || medium->hGlobal == nullptr)
        return DV_E_TYMED;
    Entry* entry = Find(format->cfFormat);
    if (entry == nullptr)
        return DV_E_FORMATETC;
    if (entry->cached == nullptr)
        return OnRenderGlobalData(format, &medium->hGlobal) ? S_OK : DV_E_FORMATETC;
    const SIZE_T size = GlobalSize(entry->cached);
    // The caller's block must hold the whole cached block. A 100-byte cache does not fit a 64-byte
    // block and gives STG_E_MEDIUMFULL.
    if (GlobalSize(medium->hGlobal) < size)
        return STG_E_MEDIUMFULL;
    const void* source = GlobalLock(entry->cached);
    void* target = GlobalLock(medium->hGlobal);
    if (source != nullptr && target != nullptr)
        std::memcpy(target, source, size);
    if (target != nullptr)
        GlobalUnlock(medium->hGlobal);
    if (source != nullptr)
        GlobalUnlock(entry->cached);
    // Each block is unlocked only if its lock succeeded, and a failed lock on either side reports
    // E_OUTOFMEMORY.
    return source != nullptr && target != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP COleDataSource::QueryGetData(FORMATETC* format)
{
    if (format == nullptr)
        return E_INVALIDARG;
    if (Find(format->cfFormat) == nullptr)
        return DV_E_FORMATETC;
    // Only the format and the medium type are checked; the aspect and the index are not.
    return (format->tymed & TYMED_HGLOBAL) != 0 ? S_OK : DV_E_TYMED;
}

STDMETHODIMP COleDataSource::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out)
{
    if (out != nullptr)
        out->ptd = nullptr;
    // Every format is declared the same for every target device.
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleDataSource::SetData(FORMATETC*, STGMEDIUM*, BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP COleDataSource::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // Only the formats for reading are listed; the set direction has none, since SetData is
    // refused.
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    formats.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        formats.push_back({entry.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), out);
}

STDMETHODIMP COleDataSource::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleDataSource::DUnadvise(DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleDataSource::EnumDAdvise(IEnumSTATDATA**)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

BOOL COleDataSource::OnRenderData(const FORMATETC* format, STGMEDIUM* medium)
{
    if (medium == nullptr)
        return FALSE;
    // A medium with no type yet, as GetData passes it, becomes global memory with a null block,
    // which asks OnRenderGlobalData to allocate one.
    if (medium->tymed == TYMED_NULL) {
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = nullptr;
        medium->pUnkForRelease = nullptr;
    }
    if ((medium->tymed & TYMED_HGLOBAL) == 0)
        return FALSE;
    return OnRenderGlobalData(format, &medium->hGlobal);
}

BOOL COleDataSource::OnRenderGlobalData(const FORMATETC*, HGLOBAL*)
{
    return FALSE;
}
