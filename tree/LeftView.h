// CLeftView: the key tree pane, left in the upper row of the main window.
#pragma once

#include "framework/CtrlView.h"

class CVestuDoc;

class CLeftView : public CTreeView {
public:
    CLeftView();
    ~CLeftView() override;

    CVestuDoc* GetDocument() const;

    // Asks the document to go to its start location: the only way the first
    // location reaches the panes.
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* argument) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
};
