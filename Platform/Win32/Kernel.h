// Kernel services: threads, critical sections, semaphores, events, mutexes, asynchronous
// procedure calls, waits, time, interlocked operations, memory status and message boxes.
// Any thread may call these unless a declaration says otherwise.
#pragma once

#include "Win32/Types.h"

// ---------------------------------------------------------------------------------------------
// Codes

#define ERROR_GEN_FAILURE 31u
#define ERROR_NOT_OWNER 288u
#define ERROR_TOO_MANY_POSTS 298u

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_IO_COMPLETION 0x000000C0u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64u

#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef HANDLE* LPHANDLE;

// ---------------------------------------------------------------------------------------------
// Threads. Every thread handle is waitable and becomes signalled when its thread ends. Threads
// are never killed from outside: a thread that will not stop must be left to run (detached).

// The C runtime's thread start: returns the thread handle, or 0 on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(WINAPI* startAddress)(void*), void* argument,
                              unsigned initFlag, unsigned* threadId);
// Previous suspend count; a thread created with CREATE_SUSPENDED starts when it reaches 0.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the value its start routine returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// Priorities are kept per thread and applied to the OS scheduler as far as the user's limits
// allow; they never fail for a valid priority value.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// Returns the previous mask; 0 (ERROR_INVALID_PARAMETER) when the mask is empty or names a
// processor outside this process's mask, as the system refuses such a mask.
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
// The processors this process may run on and those of the machine (the first 64 of each). Only
// for this process (GetCurrentProcess); FALSE with ERROR_INVALID_HANDLE otherwise.
BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Pseudo-handles naming the calling thread and this process; DuplicateHandle turns the thread
// pseudo-handle into a real handle that other threads can use.
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD desiredAccess,
                     BOOL inheritHandle, DWORD options);

// ---------------------------------------------------------------------------------------------
// Critical sections: re-entrant locks for the threads of this process. Not alertable. While the
// display thread waits for one it still serves what other threads hand it (their boxes), unseen.

struct CRITICAL_SECTION {
    alignas(16) unsigned char Opaque[64];  // the lock lives here
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---------------------------------------------------------------------------------------------
// Semaphores, events and mutexes. Semaphores and events are unnamed (a name fails with
// ERROR_NOT_SUPPORTED). A named mutex is shared with the user's other processes: creating a name
// that another handle, here or in another process, holds returns a handle and sets
// ERROR_ALREADY_EXISTS. Ownership (waiting, ReleaseMutex) is between threads of this process.

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
// Fails with ERROR_TOO_MANY_POSTS, count unchanged, when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// Fails with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// ---------------------------------------------------------------------------------------------
// Asynchronous procedure calls and waits. Calls queued to a thread run, in order, on that thread
// inside its next alertable wait, which then answers WAIT_IO_COMPLETION. Non-alertable waits
// never run them. An exception thrown by a queued call leaves the wait that ran it.

typedef void(CALLBACK* PAPCFUNC)(ULONG_PTR parameter);

// Nonzero on success; fails (ERROR_GEN_FAILURE) when the thread has ended.
DWORD QueueUserAPC(PAPCFUNC function, HANDLE thread, ULONG_PTR parameter);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, BOOL alertable);
void Sleep(DWORD milliseconds);
// 0 when the time passed, WAIT_IO_COMPLETION when queued calls ran.
DWORD SleepEx(DWORD milliseconds, BOOL alertable);

// ---------------------------------------------------------------------------------------------
// Environment.

// The variable's value into `buffer` (nul-terminated): the characters stored, or, when it does
// not fit, the size needed including the nul. 0 with ERROR_ENVVAR_NOT_FOUND when it is not set.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

// ---------------------------------------------------------------------------------------------
// Time. All counters are monotonic wall time.

DWORD GetTickCount();  // milliseconds since the system started; wraps after 49.7 days
ULONGLONG GetTickCount64();

// Wall-clock milliseconds since the process started. Use it wherever the C runtime's clock()
// was meant as "milliseconds since start": on this system clock() counts processor time, which
// stands still while threads wait.
long processClockMilliseconds();

// ---------------------------------------------------------------------------------------------
// Interlocked operations (full barriers).

inline LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// Stores exchange when *target equals comparand; returns the value *target had.
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// ---------------------------------------------------------------------------------------------
// Memory and processors.

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
typedef MEMORYSTATUS* LPMEMORYSTATUS;

struct MEMORYSTATUSEX {
    DWORD dwLength;  // the caller sets sizeof(MEMORYSTATUSEX)
    DWORD dwMemoryLoad;
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullTotalPageFile;
    ULONGLONG ullAvailPageFile;
    ULONGLONG ullTotalVirtual;
    ULONGLONG ullAvailVirtual;
    ULONGLONG ullAvailExtendedVirtual;
};
typedef MEMORYSTATUSEX* LPMEMORYSTATUSEX;

void GlobalMemoryStatus(LPMEMORYSTATUS status);
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);

typedef WORD LANGID;
// The user-interface language: a Windows language id (primary language in the low 10 bits) from
// the locale environment (LC_ALL, LC_MESSAGES, LANG, in this order: "fr_FR.UTF-8" gives French,
// 0x040C); English (0x0409) when none is set or the language is not one the layer knows.
LANGID GetUserDefaultUILanguage();

// ---------------------------------------------------------------------------------------------
// Message boxes: a modal dialog of the layer's own in this process (Dialog.h), with the text
// wrapped to fit the screen. Return answers the focused button (at first the default one, Tab
// and the arrow keys move the focus), Escape and closing the box answer Cancel, else No, else
// the only button. When there is no display, or the process runs under the test harness
// (ProcessSettings.h), the caption and text go to standard error and the box answers its
// default button at once (IDOK for MB_OK); once the program has been asked to close (SIGINT,
// SIGTERM) a box up ends, and a later one is printed, answering as Escape would. Narrow texts
// are UTF-8.

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// The button pressed, or 0 when the box could not be shown.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
