// Kernel object handles: closing one. The objects behind them live in the layer's handle table
// (HandleTable.h). Any thread.
#pragma once

#include "Win32/Types.h"

BOOL CloseHandle(HANDLE handle);
