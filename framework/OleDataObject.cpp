/*
 * Reads formats from one attached IDataObject. AttachClipboard and Attach each drop the previous
 * object first, and Release gives up the single reference held. Queries ask only for global memory
 * in the content aspect, and GetGlobalData hands back a block that the caller owns.
 */
#include "framework/OleDataObject.h"

#include "framework/OleDataSource.h"

BOOL COleDataObject::AttachClipboard()
{
    Release();
    IDataObject* data = nullptr;
    // OleGetClipboard's reference becomes the one this object holds, so no AddRef follows. On
    // failure the object stays detached.
    if (FAILED(OleGetClipboard(&data)) || data == nullptr)
        return FALSE;
    m_pData = data;
    return TRUE;
}

void COleDataObject::Attach(IDataObject* data, BOOL addRef)
{
    Release();
    m_pData = data;
    // With addRef FALSE the caller's own reference is taken over and is later released here.
    if (m_pData != nullptr && addRef)
        m_pData->AddRef();
}

void COleDataObject::Release()
{
    if (m_pData != nullptr) {
        m_pData->Release();
        m_pData = nullptr;
    }
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const
{
    if (m_pData == nullptr || format == 0)
        return FALSE;
    FORMATETC query = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return m_pData->QueryGetData(&query) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const
{
    if (m_pData == nullptr || format == 0)
        return nullptr;
    FORMATETC query = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (FAILED(m_pData->GetData(&query, &medium)))
        return nullptr;
    if (medium.tymed != TYMED_HGLOBAL) {
        ReleaseStgMedium(&medium);
        return nullptr;
    }
    // With no release object the receiver owns the block, so it is returned as it is.
    if (medium.pUnkForRelease == nullptr)
        return medium.hGlobal;  // ours now
    // The block still belongs to the giver: keep a copy of our own.
    HGLOBAL copy = DuplicateGlobalBlock(medium.hGlobal);
    // Releasing the medium lets the giver free its block, so only the copy remains; the copy is
    // null when memory ran out.
    ReleaseStgMedium(&medium);
    return copy;
}
