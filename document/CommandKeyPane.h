// A pane whose selected key may be one the document cannot stand at: the key tree
// keeps a key selected whose name holds a null character, or that cannot be
// opened, while the document stays at the key above it. The commands on "the
// current key" (the document's and the main window's) ask the active pane through
// this one method which key the user gave them for, so that they never act on the
// key above instead.
#pragma once

#include <windows.h>

#include <string>

class ICommandKeyPane {
public:
    // The internal key path a key command given in this pane acts on ("" for the
    // computer level). FALSE when the pane refuses such commands for its selected
    // key (its name cannot be addressed): with refuse set a box has said why; path
    // then holds the key's path as shown, for the commands' enabled states.
    virtual BOOL GetCommandKey(std::wstring& path, BOOL refuse) = 0;

protected:
    ~ICommandKeyPane() = default;
};
