// CKeyProperties: the page of the "Key Properties" sheet: how many keys the key's
// whole subtree holds (counted by a worker and shown as it grows), the key's class
// name and its last write time in local time. The tree, the value list's key rows
// and the document open it with ShowKeyProperties.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "framework/PropertySheet.h"

class CSubKeyCount;

class CKeyProperties : public CPropertyPage {
public:
    CKeyProperties();
    ~CKeyProperties() override;

    std::wstring m_strPath;      // the internal key path shown; set before the sheet runs
    std::wstring m_strCountFmt;  // the count's format, loaded when the page starts

    // Starts the count, then shows the class name and the last write time.
    BOOL OnInitDialog() override;
    // A count from the worker (progress or final): the count line shows it.
    LRESULT OnSubKeyCount(WPARAM count, LPARAM name);
    // TRUE while the page's counting worker may still run.
    BOOL IsCounting() const { return m_counter != nullptr; }

    // The last write time as the page shows it: local time in the locale's date and
    // time form, or "Invalid DateTime" when there is none or it cannot be converted.
    static std::wstring FormatLastWriteTime(const FILETIME* utc);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Ends the count and waits for its worker, serving what it sends meanwhile.
    void StopCount();

    std::unique_ptr<CSubKeyCount> m_counter;
};

// Shows the modal sheet "Key Properties" with the page for the key at path, owned
// by the parent's top-level window (the main window when null). Returns when the
// sheet is closed, with its worker ended.
INT_PTR ShowKeyProperties(CWnd* parent, const std::wstring& path);
