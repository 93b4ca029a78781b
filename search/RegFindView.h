// Layer search/: the search results pane. It uses valuelist/ and below.
//
// CRegFindView: the search results pane below the tree and the value list. It
// shows rows as the value list does, with a Location column after the name, and
// keeps its column layout under "SearchPane".
#pragma once

#include "valuelist/VestuView.h"

class CRegFindView : public CVestuView {
public:
    CRegFindView();
    ~CRegFindView() override;

    void OnUpdate(CView* sender, LPARAM hint, void* argument) override;
};
