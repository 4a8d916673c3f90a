#pragma once

#include <windows.h>

// Maps a Windows error (GetLastError) to its DOS error number; unknown values give
// kDosHardwareFailure. Names that are invalid or too long count as a missing path, a full disk as
// a disk write error. Callers that know a directory was meant map 2 and 267 to 3 themselves.
int DosErrorFromWindows(DWORD error);

// DosErrorFromWindows for a call on a directory: a missing name or "not a directory" is a
// missing path.
int DosPathErrorFromWindows(DWORD error);
