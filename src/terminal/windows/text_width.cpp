#include "terminal/text_width.h"

#include <windows.h>  // for GetStringTypeW

#include "text/utf8.h"

namespace {

// The columns of one character, by the Windows API's own classification.
int columnsOfCharacter(char32_t character) {
  wchar_t units[2];
  int count = 1;
  if (character >= 0x10000) {
    units[0] = static_cast<wchar_t>(0xd800 + ((character - 0x10000) >> 10U));
    units[1] = static_cast<wchar_t>(0xdc00 + ((character - 0x10000) & 0x3ffU));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(character);
  }
  WORD types[2] = {0, 0};
  if (GetStringTypeW(CT_CTYPE3, units, count, types) == 0) {
    return 1;
  }
  // A combining mark; letters that carry their accent are marked
  // nonspacing by some consoles too, but they are letters all the same.
  if ((types[0] & C3_NONSPACING) != 0 && (types[0] & C3_ALPHA) == 0) {
    return 0;
  }
  if ((types[0] & (C3_FULLWIDTH | C3_IDEOGRAPH)) != 0 ||
      ((types[0] & (C3_HIRAGANA | C3_KATAKANA)) != 0 && (types[0] & C3_HALFWIDTH) == 0)) {
    return 2;
  }
  return 1;
}

}  // namespace

int columnsOnTerminal(std::string_view text) { return columnsOf(text, columnsOfCharacter); }
