// COleDataSource: our side of an OLE data transfer. It offers formats in the order
// they were added, each either cached now (a global memory block it owns) or
// announced and rendered on request through OnRenderData/OnRenderGlobalData. It
// hands itself to the clipboard (SetClipboard) or runs a drag (DoDragDrop).
//
// The object is reference counted and always lives on the heap: create it with new;
// the creator's reference is given up by SetClipboard (the clipboard then owns it)
// or by Release after a drag. UI thread only.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <vector>

class COleDataSource : public IDataObject {
public:
    COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Offers the block under the format, rendered now; the source owns the block
    // from then on, also when the call fails. A format offered again is replaced.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL block);
    // Offers the format, to be rendered when it is asked for.
    void DelayRenderData(CLIPFORMAT format);
    // Puts the source on the clipboard, which takes over the creator's reference.
    // FALSE (and the source is destroyed) when the clipboard refused it.
    BOOL SetClipboard();
    // Runs a drag with this source until the drop or its end; the effect of the drop,
    // DROPEFFECT_NONE when it was cancelled or failed.
    DWORD DoDragDrop(DWORD allowedEffects);
    // Renders this program's source on the clipboard into plain clipboard data and
    // lets the source go, so that what was copied outlives the program. Call it
    // before OLE is shut down; nothing happens when the clipboard holds another's data.
    static void FlushClipboard();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IDataObject
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP QueryGetData(FORMATETC* format) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    STDMETHODIMP DUnadvise(DWORD) override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override;

protected:
    virtual ~COleDataSource();
    // Renders a format announced with DelayRenderData into the medium. The default
    // makes a medium without a type a global memory one and asks OnRenderGlobalData.
    virtual BOOL OnRenderData(const FORMATETC* format, STGMEDIUM* medium);
    // Fills *block (null: allocates one) with the format's data. Default: FALSE.
    virtual BOOL OnRenderGlobalData(const FORMATETC* format, HGLOBAL* block);

private:
    struct Entry {
        CLIPFORMAT format;
        HGLOBAL cached;  // null for a format rendered on request
    };
    Entry* Find(CLIPFORMAT format);
    void FreeEntries();

    LONG m_nRefs = 1;
    std::vector<Entry> m_entries;
};

// A copy of a global memory block (null when the block is null or memory runs out).
HGLOBAL DuplicateGlobalBlock(HGLOBAL block);
