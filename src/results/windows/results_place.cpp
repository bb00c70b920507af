#include "results/results_place.h"

#include <windows.h>  // for MultiByteToWideChar

#include <cstdlib>

#include "results/windows/windows_results_file.h"

namespace {

// A name from the command line, which the program reads in UTF-8, as the
// UTF-16 that the file calls take: any path that Windows can name.
std::wstring wideOf(const std::string& narrow) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, narrow.data(), static_cast<int>(narrow.size()), wide.data(),
                      size);
  return wide;
}

}  // namespace

// The player's own application data on this machine: %LOCALAPPDATA%\arena.
std::unique_ptr<results_file> openResultsFile(const std::optional<std::string>& named,
                                              std::string& why) {
  if (named) {
    return std::make_unique<windows_results_file>(wideOf(*named), L"");
  }
  const wchar_t* const local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || *local == L'\0') {
    why = "LOCALAPPDATA is not set";
    return nullptr;
  }
  const std::wstring folder = std::wstring(local) + L"\\arena";
  return std::make_unique<windows_results_file>(folder + L"\\results", folder);
}
