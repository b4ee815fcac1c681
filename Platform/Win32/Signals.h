// Console control: interrupt and termination requests (SIGINT, SIGTERM) reach the program's
// control handlers, as Ctrl+C and closing the console do.
#pragma once

#include "Win32/Types.h"

#define CTRL_C_EVENT 0u
#define CTRL_BREAK_EVENT 1u
#define CTRL_CLOSE_EVENT 2u
#define CTRL_LOGOFF_EVENT 5u
#define CTRL_SHUTDOWN_EVENT 6u

// A control handler: TRUE when it took the request, FALSE to pass it to the next handler.
typedef BOOL(WINAPI* PHANDLER_ROUTINE)(DWORD controlType);

// Adds (`add` TRUE) or removes a control handler. SIGINT arrives as CTRL_C_EVENT, SIGTERM as
// CTRL_CLOSE_EVENT. The handlers run on a thread of the layer (never inside the signal), most
// recently added first, until one answers TRUE; when none does, the process ends as the signal
// would have ended it, except in the program, whose entry takes the signals for its whole run
// (then such a request is held as part of its start or its close; see KernelInternal.h). A
// handler that takes a request may wait until the program has acted on
// it. A second signal that arrives while the handlers still hold the first ends the process at
// once, with a line on standard error, so a second Ctrl+C always ends a hung program. While no
// handler is added the signals keep the actions they had before the first was added (in the
// program they stay caught). A null
// handler is not supported (ERROR_INVALID_PARAMETER); removing an absent one fails
// (ERROR_INVALID_PARAMETER). Removing waits for handlers that run at that moment. Any thread.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
