#ifndef ARENA_TERMINAL_WINDOWS_UTF8_ARGUMENTS_H_
#define ARENA_TERMINAL_WINDOWS_UTF8_ARGUMENTS_H_

#include "terminal/windows/room.h"

#include <string>
#include <vector>

// The command line that Windows gives wmain in UTF-16, in UTF-8 as the game
// reads every command line, so that a name or a path of any letters comes
// through whole, whatever the system's code page.
class utf8_arguments {
 public:
  utf8_arguments(int argc, const wchar_t* const* argv);
  utf8_arguments(const utf8_arguments&) = delete;
  utf8_arguments& operator=(const utf8_arguments&) = delete;

  int count() const { return static_cast<int>(words_.size()); }
  // argv as main takes it: count() words, then a null pointer.
  const char* const* values() const { return values_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<const char*> values_;
};

#endif  // ARENA_TERMINAL_WINDOWS_UTF8_ARGUMENTS_H_
