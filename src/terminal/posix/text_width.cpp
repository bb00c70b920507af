/*
 * Measures text in terminal columns by handing columnsOf the width utf8proc gives a character.
 */
#include "terminal/text_width.h"

#include <utf8proc.h>

#include "text/utf8.h"

namespace {

int characterColumns(char32_t code) {
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(code));
}

}  // namespace

int columnsOnTerminal(std::string_view text) { return columnsOf(text, characterColumns); }
