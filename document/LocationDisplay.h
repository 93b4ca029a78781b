// What shows the document's location outside its panes (the main window's address
// field). The document tells it of every change of location through this one
// method, so that it need not know which window that is.
#pragma once

class ILocationDisplay {
public:
    // The internal key path of the new location ("" for the computer level).
    virtual void ShowLocation(const wchar_t* path) = 0;

protected:
    ~ILocationDisplay() = default;
};
