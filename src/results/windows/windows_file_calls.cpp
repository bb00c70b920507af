/*
 * Forwards each virtual call to Windows, through one shared object made at first use.
 */
#include "results/windows/windows_file_calls.h"

BOOL windows_file_calls::lockFileEx(HANDLE file, DWORD flags, DWORD size, OVERLAPPED* at) {
  // The zeros are the reserved argument and the high half of the length; where the lock starts
  // comes from the OVERLAPPED.
  return LockFileEx(file, flags, 0, size, 0, at);
}

BOOL windows_file_calls::writeFile(HANDLE file, const char* bytes, DWORD size, DWORD* put) {
  // With no OVERLAPPED, the handle decides where the bytes go: at the end, for one opened only to
  // append.
  return WriteFile(file, bytes, size, put, nullptr);
}

BOOL windows_file_calls::flushFileBuffers(HANDLE file) { return FlushFileBuffers(file); }

void windows_file_calls::sleep(DWORD milliseconds) { Sleep(milliseconds); }

ULONGLONG windows_file_calls::getTickCount64() { return GetTickCount64(); }

HANDLE windows_file_calls::reOpenFile(HANDLE file, DWORD access, DWORD share, DWORD flags) {
  return ReOpenFile(file, access, share, flags);
}

BOOL windows_file_calls::setFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                                    void* info, DWORD size) {
  return SetFileInformationByHandle(file, kind, info, size);
}

windows_file_calls& windowsFileCalls() {
  static windows_file_calls calls;  // No state: the system's calls as they are.
  return calls;
}
