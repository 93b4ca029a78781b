/*
 * Registers the program's two window messages by name during static initialisation.
 */
#include "core/Messages.h"

const UINT g_uRegKeyChangeMsg = ::RegisterWindowMessageW(L"RegKeyChangeEvent");
const UINT g_uEndCellEditMsg = ::RegisterWindowMessageW(L"EndCellEditMsg");
