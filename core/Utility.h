// Small functions shared by many parts of the program: the file-safe form of a
// text, the question box, the way to the status bar, and the answer to a value
// type that the editor cannot handle.
#pragma once

#include <windows.h>

#include <string>

// The maker's pages: the home page (Help menu) and the contact page (Help menu and
// OfferContactAuthor).
extern const wchar_t* const g_pszHomePage;
extern const wchar_t* const g_pszContactPage;

// The text without control characters and with each character that file names
// may not hold replaced by a look-alike (< > / ? : * | " \ become [ ] # $ ; + ! ' -).
// Nothing else changes: a text of control characters only gives "". Any thread.
void MakeFileName(const wchar_t* text, std::wstring& fileName);

// A question box (question icon, Yes and No); TRUE when Yes was chosen.
BOOL AskYesNo(const wchar_t* text);
BOOL AskYesNo(const std::wstring& text);

// The main window's status bar (its child with the status bar id), or null.
HWND GetStatusBar();

// Says that this value type cannot be edited and, on OK, opens the contact page.
void OfferContactAuthor();
