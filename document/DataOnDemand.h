// CDataOnDemand: the data source of a drag of an item list. The list's own format
// is written when asked for; the two shell formats ("Shell IDList Array" and
// CF_HDROP) are served by the shell's data object for a registry shortcut file
// (".s2r") of the first item, written to the temporary folder at the first
// "Shell IDList Array" request. A CF_HDROP request before that fails. The file
// stays in the temporary folder after the drag.
#pragma once

#include "framework/OleDataSource.h"

#include <string>

class CRegItemList;

class CDataOnDemand : public COleDataSource {
public:
    explicit CDataOnDemand(CRegItemList* list) : m_pList(list) {}

    // Ends the source's use of the list (the drag is over; a receiver that still
    // holds the source gets nothing more) and lets the shell's object go.
    void Detach();

    // The file name of the first item's shortcut in the folder: the item's name
    // made file-safe, else (a default value) its data text, the key's name, the
    // application's title, or "Registry"; a device name gets "_" before the
    // extension. The shortcut path; "" when the temporary folder cannot be had.
    std::wstring MakeShortcutPath();
    // Writes the shortcut file; FALSE when it cannot be written.
    BOOL WriteShortcutFile(const std::wstring& path);

    IDataObject* m_pShellData = nullptr;
    CRegItemList* m_pList;

protected:
    ~CDataOnDemand() override;
    BOOL OnRenderData(const FORMATETC* format, STGMEDIUM* medium) override;
    BOOL OnRenderGlobalData(const FORMATETC* format, HGLOBAL* block) override;

private:
    BOOL RenderShortcutFile(const FORMATETC* format, STGMEDIUM* medium);
    BOOL MakeShellData(const std::wstring& path);
};

// TRUE when the file name stands for a device (NUL, CON, AUX, PRN, COM1-9,
// LPT1-9, any case) with or without an extension.
BOOL IsReservedDeviceName(const std::wstring& fileName);
