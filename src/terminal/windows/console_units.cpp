#include "terminal/windows/console_units.h"

#include <windows.h>  // for WriteConsoleW

#include <algorithm>
#include <cstddef>

bool writeConsoleUnits(void* console, std::wstring_view units) {
  constexpr std::size_t kPiece = 8192;
  while (!units.empty()) {
    std::size_t size = std::min(units.size(), kPiece);
    if (size < units.size() && units[size - 1] >= 0xD800 && units[size - 1] <= 0xDBFF) {
      --size;
    }
    DWORD put = 0;
    // A console that takes nothing will take nothing the next time either.
    if (WriteConsoleW(console, units.data(), static_cast<DWORD>(size), &put, nullptr) == 0 ||
        put == 0) {
      return false;
    }
    units.remove_prefix(std::min<std::size_t>(put, units.size()));
  }
  return true;
}
