// What starts a registry search for the document (the main window, which owns the
// search results pane). The document's commands that offer a search (go to the
// definition of an unregistered GUID) reach the pane through this one method, so
// that the document need not know which window that is.
#pragma once

class IRegistrySearch {
public:
    // Shows the search results pane when it is hidden and opens the find dialog with
    // text as what to find and location among the places searched.
    virtual void StartRegistrySearch(const wchar_t* text, const wchar_t* location) = 0;

protected:
    ~IRegistrySearch() = default;
};
