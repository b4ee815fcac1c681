// Files and folders: opening, reading, writing, seeking, finding, renaming, and the module,
// current and temporary folders.
//
// Paths: "\" and "/" both separate names everywhere, and each name is looked up without regard
// to case, so data that spells a name differently from the disk still finds it. Drive prefixes
// ("C:\") name the root folder. Wide paths reach the OS as UTF-8 with every character kept;
// narrow (ANSI) paths are UTF-8, or Latin-1 when they are not valid UTF-8. Paths handed back
// (module, current and temporary folders, found names) are the real ones, "/" separated.
//
// File handles are kernel objects: CloseHandle closes them. Sharing modes are accepted and not
// enforced (files are shared as the OS shares them). Any thread may call these; one handle is
// used by one thread at a time, as on Windows.
#pragma once

#include "Win32/Kernel.h"  // SECURITY_ATTRIBUTES
#include "Win32/Types.h"

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// Further system error codes of the file calls.
#ifndef ERROR_NOT_SAME_DEVICE
#define ERROR_NOT_SAME_DEVICE 17u
#endif
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31u
#endif
#ifndef ERROR_INVALID_NAME
#define ERROR_INVALID_NAME 123u
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131u
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206u
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267u
#endif
#ifndef ERROR_CANT_RESOLVE_FILENAME
#define ERROR_CANT_RESOLVE_FILENAME 1921u
#endif

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct OVERLAPPED {
    ULONG_PTR Internal;  // status of the request (0 once it succeeded)
    ULONG_PTR InternalHigh;  // bytes transferred
    union {
        struct {
            DWORD Offset;  // file position of the transfer
            DWORD OffsetHigh;
        };
        LPVOID Pointer;
    };
    HANDLE hEvent;  // free for the caller's use with ReadFileEx
};
typedef OVERLAPPED* LPOVERLAPPED;
typedef void(CALLBACK* LPOVERLAPPED_COMPLETION_ROUTINE)(DWORD errorCode, DWORD bytesTransferred,
                                                        LPOVERLAPPED overlapped);

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;  // the status-change time: Linux keeps no creation time
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];  // always empty: there are no short names
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// Opening. Creation dispositions answer as documented: CREATE_NEW on an existing file fails with
// ERROR_FILE_EXISTS; CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and leave
// ERROR_ALREADY_EXISTS as the last error (else 0); a missing file is ERROR_FILE_NOT_FOUND, a
// missing folder on the way ERROR_PATH_NOT_FOUND. A folder opens only with
// FILE_FLAG_BACKUP_SEMANTICS. FILE_FLAG_OVERLAPPED makes a handle whose transfers give their
// file position in an OVERLAPPED record and complete before the call returns.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// The same for narrow text in the ANSI code page (UTF-8 here; bytes that are not UTF-8 are
// Latin-1, what narrowed UTF-16 holds).
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Transfers. Without an OVERLAPPED record they use and advance the file pointer; with one they
// use its Offset/OffsetHigh and store the status and count in it. Reading at the end of the
// file answers TRUE with 0 bytes (ERROR_HANDLE_EOF when a position was given).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);

// Reads from a handle opened with FILE_FLAG_OVERLAPPED at the position in `overlapped` without
// waiting: the call returns at once and the read goes on in the background. `completion` then runs
// on the calling thread inside its next alertable wait (SleepEx, WaitFor...Ex with alertable TRUE),
// with the error code (0, or ERROR_HANDLE_EOF when the position is at or past the end) and the
// count read; `overlapped` holds the same in Internal/InternalHigh by then. The buffer and the
// record must stay valid until the completion has run; hEvent is free for the caller's use.
BOOL ReadFileEx(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPOVERLAPPED overlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE completion);

// Seeking (64-bit positions; moving before the start fails with ERROR_NEGATIVE_SEEK).
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);  // cuts or extends the file at the file pointer
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* fileSize);
BOOL FlushFileBuffers(HANDLE file);  // the data reaches the disk; needs write access

// Names and folders.
BOOL DeleteFileW(LPCWSTR fileName);
// Renames in one step: with MOVEFILE_REPLACE_EXISTING an existing target is replaced so that
// readers see either the old or the new file (the way saves are written); without it an existing
// target fails with ERROR_ALREADY_EXISTS. MOVEFILE_WRITE_THROUGH also flushes the folder so the
// rename survives a power cut. Moves between file systems fail with ERROR_NOT_SAME_DEVICE.
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security);
// FILE_ATTRIBUTE_DIRECTORY for folders, FILE_ATTRIBUTE_READONLY for files the owner may not
// write, else FILE_ATTRIBUTE_NORMAL; INVALID_FILE_ATTRIBUTES when the name is missing.
DWORD GetFileAttributesW(LPCWSTR fileName);

// Finding files with the system's wildcards, without regard to case: "*" matches any run of
// characters, "?" one character; "?" before a dot or at the end also matches nothing, so
// "a??.txt" finds "a.txt"; "*." stops at the last dot, so "*." finds names without a dot; a
// final "." before "*" or "?" also matches the end of a name, so "*.*" finds every name and
// "readme.*" finds "readme". The entries of the folder at the time of FindFirstFileW are
// returned sorted, "." and ".." included as on Windows. No match: INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when the folder is missing). The handle is
// closed with FindClose.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData);  // FALSE + ERROR_NO_MORE_FILES at the end
BOOL FindClose(HANDLE findFile);

// The executable's full path (any module handle names the executable: the program is one
// module). Returns the length copied; when the buffer is too small the path is cut to fit with
// its terminator, the result is `size` and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// Current and temporary folders: the length when the buffer holds the path and its terminator,
// else the size needed (terminator included). The temporary folder ($TMPDIR, else /tmp) ends
// with a separator.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
DWORD GetTempPathW(DWORD size, LPWSTR buffer);
