// CRegItemList on the clipboard and in drags.
#include "document/RegItemList.h"

#include "document/DataOnDemand.h"
#include "framework/Handles.h"
#include "framework/OleDataObject.h"
#include "framework/OleDataSource.h"

#include <cstring>

HGLOBAL GlobalAllocString(std::wstring_view text)
{
    const size_t size = 2 * text.size() + 2;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block == nullptr)
        return nullptr;
    void* data = GlobalLock(block);
    if (data == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, text.data(), 2 * text.size());  // the NUL is the zero fill
    GlobalUnlock(block);
    return block;
}

BOOL CRegItemList::CopyToClipboard() const
{
    // A list of no items goes too (the values of a key that has none): it replaces
    // what was there, so that a later paste pastes nothing older. Reading it back
    // finds no list to paste.
    HGLOBAL block = nullptr;
    if (!WriteTo(&block))
        return FALSE;
    COleDataSource* source = new COleDataSource;
    source->CacheGlobalData(g_cfRegItemList, block);
    if (HGLOBAL text = GlobalAllocString(GetText()))
        source->CacheGlobalData(CF_UNICODETEXT, text);
    return source->SetClipboard();
}

BOOL CRegItemList::GetFromClipboard(int limit)
{
    // The system clipboard lists every format an OLE data object offers: asking it
    // first spares the data object when there is no list (every idle pass asks).
    if (!::IsClipboardFormatAvailable(g_cfRegItemList))
        return FALSE;
    COleDataObject data;
    if (!data.AttachClipboard())
        return FALSE;
    m_bFromClipboard = TRUE;
    return ReadFrom(&data, limit);
}

BOOL CRegItemList::IsOnClipboard()
{
    if (!::IsClipboardFormatAvailable(g_cfRegItemList))
        return FALSE;
    COleDataObject data;
    return data.AttachClipboard() && HasItemListFormat(&data);
}

BOOL CRegItemList::HasItemListFormat(COleDataObject* data)
{
    return data != nullptr && data->IsDataAvailable(g_cfRegItemList);
}

BOOL CRegItemList::ReadFrom(COleDataObject* data, int limit)
{
    if (!HasItemListFormat(data))
        return FALSE;
    CGlobalMem block(data->GetGlobalData(g_cfRegItemList));
    if (!block)
        return FALSE;
    const SIZE_T size = GlobalSize(block.Get());
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block.Get()));
    if (bytes == nullptr)
        return FALSE;
    const BOOL read = ReadFromBytes(bytes, size, limit);
    GlobalUnlock(block.Get());
    return read;
}

BOOL CRegItemList::RenderGlobal(const FORMATETC* format, HGLOBAL* block) const
{
    if (format == nullptr || format->cfFormat != g_cfRegItemList)
        return FALSE;
    return WriteTo(block);
}

CDataOnDemand* CRegItemList::CreateDragSource()
{
    CDataOnDemand* source = new CDataOnDemand(this);
    source->DelayRenderData(g_cfShellIDList);
    source->DelayRenderData(CF_HDROP);
    source->DelayRenderData(g_cfRegItemList);
    if (HGLOBAL text = GlobalAllocString(GetText()))
        source->CacheGlobalData(CF_UNICODETEXT, text);
    return source;
}

DWORD CRegItemList::DoDragDrop(DWORD allowedEffects)
{
    if (m_nCount == 0)
        return DROPEFFECT_NONE;
    CDataOnDemand* source = CreateDragSource();
    const DWORD effect = source->DoDragDrop(allowedEffects);
    // A receiver that kept the source must not reach this list once it is gone.
    source->Detach();
    source->Release();
    return effect;
}
