// CVestuView: the value list pane, right in the upper row of the main window: a
// report-style list of the current key's values.
#pragma once

#include "framework/CtrlView.h"

class CVestuDoc;

class CVestuView : public CListView {
public:
    CVestuView();
    ~CVestuView() override;

    CVestuDoc* GetDocument() const;

    // The list has at least one row (the pane is then a place the focus may go).
    BOOL HasItems() const;

    void OnUpdate(CView* sender, LPARAM hint, void* argument) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
};
