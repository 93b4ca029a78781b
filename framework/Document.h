// CDocument and CView: the document that holds the program's state and the views
// (panes) that show it. The document reaches its views only through update hints.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/Wnd.h"

class CDocument;

class CView : public CWnd {
public:
    CDocument* GetDocument() const { return m_pDocument; }

    // A hint from the document (or another view); sender is the view that caused it.
    virtual void OnUpdate(CView* sender, LPARAM hint, void* argument);
    virtual void OnInitialUpdate();

protected:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};

class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Views in the order they were added.
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }

    // Sends the hint to every view but the sender, in the order the views were added.
    // A view may navigate (and so send further hints) while handling one: the views
    // are taken from a snapshot, and a view removed meanwhile is skipped.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, void* argument = nullptr);

private:
    std::vector<CView*> m_views;
};

// The frame window: holds the active view, whose document is the active document.
class CFrameWnd : public CWnd {
public:
    virtual CDocument* GetActiveDocument();
    CView* GetActiveView() const { return m_pActiveView; }
    virtual void SetActiveView(CView* view);

protected:
    CView* m_pActiveView = nullptr;
};

// The active document of the application's main window, or null.
CDocument* AfxGetActiveDocument();
