/*
 * Tells whether the locale's character set is UTF-8, asking the C library first, then the
 * environment.
 */
#include "terminal/posix/players_charset.h"

#include <langinfo.h>  // for nl_langinfo, CODESET

#include <clocale>
#include <cstdlib>
#include <string>

bool namesUtf8(std::string_view charset) {
  std::string folded;
  for (const char c : charset) {
    if (c != '-') {
      folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return folded == "utf8";
}

bool playersCharsetIsUtf8() {
  const char* const before = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since a later setlocale may overwrite the string returned.
  const std::string kept = before != nullptr ? before : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = namesUtf8(nl_langinfo(CODESET));
  } else {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* const value = std::getenv(variable);
      // The first variable that is not empty decides, even without a dot.
      if (value != nullptr && *value != '\0') {
        const std::string_view name(value);
        const std::size_t dot = name.find('.');
        // In "en_US.UTF-8@euro" the dot is at 5 and the @ at 11, leaving 5 characters; without an
        // @, the rest is taken.
        utf8 = dot != std::string_view::npos &&
               namesUtf8(name.substr(dot + 1, name.find('@', dot) - dot - 1));
        break;
      }
    }
  }
  std::setlocale(LC_CTYPE, kept.c_str());
  return utf8;
}
