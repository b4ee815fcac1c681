// The Win32 subset the engine is written against. Engine and game code include this header
// (never an OS header); each area of the layer has its own header, gathered here.
#pragma once

#include "Win32/Types.h"
#include "Win32/Handle.h"
#include "Win32/Kernel.h"  // threads, synchronisation, APCs, waits, time, interlocked, message box
#include "Win32/File.h"  // files, directories, finding files, module and temp paths
#include "Win32/Shell.h"  // special folders, path helpers, opening documents
#include "Win32/Registry.h"  // registry values (per-user files)
#include "Win32/Window.h"  // window classes, windows, messages, keyboard, mouse, cursors, GDI text
#include "Win32/Dialog.h"  // modal dialogs from templates and their controls
#include "Win32/Process.h"  // system version, process memory counters, command line
#include "Win32/Signals.h"  // console control handlers (interrupt and termination)
#include "Win32/WinSock.h"  // sockets (WinSock 2 subset)
