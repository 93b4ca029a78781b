// COleDataObject: the reader's side of an OLE data transfer, over the clipboard's
// data object or one handed to a drop. It holds one reference while attached.
#pragma once

#include <windows.h>
#include <ole2.h>

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // Attaches the clipboard's current data object; FALSE when it cannot be had.
    BOOL AttachClipboard();
    // Attaches a data object (a drop's); with addRef the object gets its own reference.
    void Attach(IDataObject* data, BOOL addRef = TRUE);
    void Release();
    IDataObject* GetIDataObject() const { return m_pData; }

    // TRUE when the attached object offers the format in global memory.
    BOOL IsDataAvailable(CLIPFORMAT format) const;
    // The format's data in a global memory block that the caller owns and frees;
    // null when the object does not give it.
    HGLOBAL GetGlobalData(CLIPFORMAT format) const;

private:
    IDataObject* m_pData = nullptr;
};
