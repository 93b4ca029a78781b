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
inline constexpr wchar_t kFind[] = L"find.htm";             // the find dialog
inline constexpr wchar_t kGoTo[] = L"goto.htm";             // the go-to dialog
inline constexpr wchar_t kBookmarks[] = L"bookmarks.htm";   // the new-bookmark dialog and the bookmarks
inline constexpr wchar_t kValueEditor[] = L"valueeditor.htm";  // the value editor
inline constexpr wchar_t kKeyProperties[] = L"properties.htm";  // the key properties sheet
inline constexpr wchar_t kAbout[] = L"about.htm";           // the about box

}  // namespace helptopic
