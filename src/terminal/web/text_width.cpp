#include "terminal/text_width.h"

#include <iterator>

#include "text/utf8.h"

namespace {

struct range {
  char32_t first;
  char32_t last;
};

// The characters that the terminal widget draws two cells wide (East Asian
// wide and full-width forms) and those it draws in no cell of their own
// (combining marks), as xterm.js's Unicode 6 tables have them. The browser
// build has no utf8proc; these are the ranges that names meet.
constexpr range kWide[] = {
    {0x1100, 0x115f}, {0x2e80, 0x303e},   {0x3041, 0x33ff},  {0x3400, 0x4dbf}, {0x4e00, 0x9fff},
    {0xa000, 0xa4cf}, {0xac00, 0xd7a3},   {0xf900, 0xfaff},  {0xfe30, 0xfe4f}, {0xff00, 0xff60},
    {0xffe0, 0xffe6}, {0x20000, 0x2fffd}, {0x30000, 0x3fffd}};
constexpr range kCombining[] = {{0x0300, 0x036f}, {0x0483, 0x0489}, {0x0591, 0x05bd},
                                {0x0610, 0x061a}, {0x064b, 0x065f}, {0x1ab0, 0x1aff},
                                {0x1dc0, 0x1dff}, {0x200b, 0x200f}, {0x20d0, 0x20ff},
                                {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f}};

bool within(const range* first, const range* last, char32_t code) {
  for (; first != last; ++first) {
    if (code >= first->first && code <= first->last) {
      return true;
    }
  }
  return false;
}

int characterColumns(char32_t code) {
  if (within(std::begin(kCombining), std::end(kCombining), code)) {
    return 0;
  }
  return within(std::begin(kWide), std::end(kWide), code) ? 2 : 1;
}

}  // namespace

int columnsOnTerminal(std::string_view text) { return columnsOf(text, characterColumns); }
