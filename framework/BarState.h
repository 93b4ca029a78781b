// The visibility of a frame's bars, kept in the application's settings under a
// prefix. Section "<prefix>-Summary" holds "Bars", the number of bars saved;
// section "<prefix>-Bar<n>" (n from 0, in window order) holds the bar's window
// number as "BarID" and "Visible" (1 shown, 0 hidden). Every bar of the framework
// among the frame's descendants that has a window number is saved, so a bar in a
// rebar band counts as well.
#pragma once

#include <windows.h>

// Writes the state of the frame's bars; FALSE when a setting could not be written.
BOOL AfxSaveBarState(HWND frame, const wchar_t* prefix);
// Shows or hides each saved bar the frame still has (found by its window number;
// bars that are gone are skipped, bars that were never saved are left alone).
// FALSE when nothing is saved under the prefix.
BOOL AfxLoadBarState(HWND frame, const wchar_t* prefix);
