// The view update hints that the document sends to its panes. Each hint is
// declared here with the type of its argument: senders wrap the argument with
// MakeHintArgument<hint> and panes unwrap it with HintArgument<hint>, so the
// pointer that travels through UpdateAllViews is never cast by hand.
#pragma once

#include <cstddef>

#include "core/Messages.h"

class CChngMntr;

enum ViewHint : long {
    HINT_NONE = 0,
    HINT_KEY_CHANGED = 1,      // keys changed under a root; argument: the change monitor
    HINT_PATH_CHANGED = 2,     // the document's location changed; no argument
    HINT_REFRESH = 3,          // refresh (F5); no argument
    HINT_OPTIONS_CHANGED = 4,  // options changed; no argument
    HINT_SELECT_VALUE = 5,     // select a value; argument: the value name
    HINT_CLEAR_CUT = 6,        // clear cut marks; no argument
    HINT_VALUE_ADDED = 7,      // a value was added; no argument
};

// The frame forwards "RegKeyChangeEvent" as this hint.
static_assert(HINT_KEY_CHANGED == REGKEYCHANGE_WPARAM);

// The argument type of each hint; the hints without one carry a null pointer.
template <ViewHint hint>
struct HintArgumentType {
    using Type = std::nullptr_t;
};
template <>
struct HintArgumentType<HINT_KEY_CHANGED> {
    using Type = const CChngMntr*;  // valid while the hint is delivered
};
template <>
struct HintArgumentType<HINT_SELECT_VALUE> {
    using Type = const wchar_t*;  // valid while the hint is delivered
};

template <ViewHint hint>
void* MakeHintArgument(typename HintArgumentType<hint>::Type argument)
{
    return const_cast<void*>(static_cast<const void*>(argument));
}

template <ViewHint hint>
typename HintArgumentType<hint>::Type HintArgument(void* argument)
{
    return static_cast<typename HintArgumentType<hint>::Type>(argument);
}
