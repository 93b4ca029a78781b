// The pages of the help file (help/*.htm, compiled into tolvaren.chm) that the
// program opens. The build's help check reads the pages named here and fails when
// the compiled file lacks one of them.
#pragma once

namespace helptopic {

inline constexpr wchar_t kContents[] = L"index.htm";        // help topics (the general page)
inline constexpr wchar_t kWindow[] = L"window.htm";         // the window, its bars and menus
inline constexpr wchar_t kTree[] = L"tree.htm";             // the key tree
inline constexpr wchar_t kValueList[] = L"values.htm";      // the value list
inline constexpr wchar_t kSearchPane[] = L"search.htm";     // the search results pane
inline constexpr wchar_t kAddressBar[] = L"address.htm";    // the address bar and its keys
inline constexpr wchar_t kOptions[] = L"options.htm";       // the options dialog

}  // namespace helptopic
