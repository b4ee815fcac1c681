// Forced into every engine and game C++ source file (not into Platform/, the tests, the benchmarks
// or the content tools): the direct OS, POSIX and SDL calls that only the platform layer may make.
// Using one of the names below fails to compile ("attempt to use poisoned ..."); the engine calls
// the platform layer's Win32 shape instead (files, threads and waits, Sleep, the registry).
// scripts/check-includes keeps the OS headers out; this keeps out the calls themselves, even when
// declared by hand.
//
// Names that are also the engine's own words (read, write, close, signal, system, unlink, time)
// or that the platform's WinSock subset keeps (socket, connect, send, recv, select) stay allowed.
#pragma once

// The standard headers that declare or use the names come first, so that they are not poisoned
// inside the library itself.
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
// Their C forms too: a library header (OpenSSL, zlib) that includes <stdlib.h> reaches the C++
// wrapper, which re-declares the names with using-declarations.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

// Files, folders and processes.
#pragma GCC poison fopen freopen fdopen tmpfile popen pclose
#pragma GCC poison opendir readdir closedir mkdir rmdir getcwd realpath chdir
#pragma GCC poison getenv secure_getenv setenv unsetenv putenv
#pragma GCC poison fork vfork execl execle execlp execv execve execvp waitpid
#pragma GCC poison dlopen dlsym dlclose sigaction sigprocmask epoll_create epoll_wait

// Threads and time: the engine's threads are FThread and its work items; it waits with the
// platform's waits and Sleep.
#pragma GCC poison pthread_create pthread_join pthread_detach pthread_self pthread_kill
#pragma GCC poison pthread_mutex_init pthread_mutex_lock pthread_mutex_unlock
#pragma GCC poison pthread_cond_wait pthread_cond_signal pthread_key_create pthread_setspecific
#pragma GCC poison pthread_getspecific thrd_create this_thread jthread
#pragma GCC poison usleep nanosleep clock_gettime gettimeofday

// SDL: the window, input, audio and message boxes are the platform layer's.
#pragma GCC poison SDL_Init SDL_InitSubSystem SDL_Quit SDL_QuitSubSystem SDL_CreateWindow
#pragma GCC poison SDL_DestroyWindow SDL_CreateRenderer SDL_PollEvent SDL_WaitEvent
#pragma GCC poison SDL_WaitEventTimeout SDL_PushEvent SDL_GetTicks SDL_GetTicks64 SDL_Delay
#pragma GCC poison SDL_GetPerformanceCounter SDL_GetPerformanceFrequency SDL_CreateThread
#pragma GCC poison SDL_WaitThread SDL_CreateMutex SDL_LockMutex SDL_OpenAudio SDL_OpenAudioDevice
#pragma GCC poison SDL_PauseAudioDevice SDL_ShowSimpleMessageBox SDL_ShowMessageBox SDL_GetError
#pragma GCC poison SDL_RWFromFile SDL_SetHint SDL_GetBasePath SDL_GetPrefPath
#pragma GCC poison SDL_GetKeyboardState SDL_GetMouseState
