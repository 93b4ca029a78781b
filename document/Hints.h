// The view update hints that the document sends to its panes, with their arguments.
#pragma once

enum ViewHint : long {
    HINT_NONE = 0,
    HINT_KEY_CHANGED = 1,      // keys changed under a root; argument: the change monitor (CChngMntr*)
    HINT_PATH_CHANGED = 2,     // the document's location changed; no argument
    HINT_REFRESH = 3,          // refresh (F5); no argument
    HINT_OPTIONS_CHANGED = 4,  // options changed; no argument
    HINT_SELECT_VALUE = 5,     // select a value; argument: the value name (const wchar_t*)
    HINT_CLEAR_CUT = 6,        // clear cut marks; no argument
    HINT_VALUE_ADDED = 7,      // a value was added; no argument
};
