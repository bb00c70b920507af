#ifndef ARENA_RESULTS_WINDOWS_WINDOWS_FILE_CALLS_H_
#define ARENA_RESULTS_WINDOWS_WINDOWS_FILE_CALLS_H_

#include "results/windows/room.h"

#include <windows.h>  // for HANDLE, DWORD, BOOL, OVERLAPPED, ULONGLONG

// The Windows calls through which the results file takes its turn and
// writes its line, in one small interface: the game makes them through
// windowsFileCalls(), and a test through a stand-in that cuts a write short,
// fails a sync, or finds a file system with no locks, as no disk under test
// would. Each one is the system's call of the same name, with its result and
// last error.
class windows_file_calls {
 public:
  virtual ~windows_file_calls() = default;

  // LockFileEx over size bytes at the place that at names.
  virtual BOOL lockFileEx(HANDLE file, DWORD flags, DWORD size, OVERLAPPED* at);
  virtual BOOL writeFile(HANDLE file, const char* bytes, DWORD size, DWORD* put);
  virtual BOOL flushFileBuffers(HANDLE file);
  // Sleep: the pause between two tries at the lock.
  virtual void sleep(DWORD milliseconds);
  // GetTickCount64: the clock that times the wait for the lock, whatever a
  // pause takes.
  virtual ULONGLONG getTickCount64();
  // ReOpenFile and SetFileInformationByHandle: the take-back's own handle on
  // the file, and the file's end put back where it was.
  virtual HANDLE reOpenFile(HANDLE file, DWORD access, DWORD share, DWORD flags);
  virtual BOOL setFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info,
                                          DWORD size);
};

// The system's own calls.
windows_file_calls& windowsFileCalls();

#endif  // ARENA_RESULTS_WINDOWS_WINDOWS_FILE_CALLS_H_
