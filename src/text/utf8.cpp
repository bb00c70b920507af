/*
 * Turns UTF-8 into code points and applies the question mark rule to them. The functions that walk
 * text share one pattern: decode the character at the front, decide how it is shown or counted,
 * then drop the bytes it took. A decoded length of 0 marks bad bytes, and the walk then either
 * stops there or steps over a single byte. Nothing is kept between calls.
 */
#include "text/utf8.h"

namespace {

// The bits that a lead byte of each length carries, and the smallest code
// point that needs that length (anything smaller is overlong).
constexpr unsigned char kLeadBits[] = {0x7f, 0x1f, 0x0f, 0x07};
constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};

bool isContinuation(unsigned char byte) { return (byte & 0xc0U) == 0x80U; }

// The rules themselves, kept in this file, where the compiler may build
// them into the loops below: the functions of the header are for callers
// elsewhere.
std::size_t lengthOf(unsigned char lead) {
  if ((lead & 0xe0U) == 0xc0U) {
    return 2;
  }
  if ((lead & 0xf0U) == 0xe0U) {
    return 3;
  }
  if ((lead & 0xf8U) == 0xf0U) {
    return 4;
  }
  // Covers both ASCII and bytes that can start no sequence; decode tells them apart by the value
  // of lead.
  return 1;
}

utf8_character decode(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lengthOf(lead);
  if ((length == 1 && lead >= 0x80) || text.size() < length) {
    return {};  // A stray continuation byte, a byte no UTF-8 uses, or a cut character.
  }
  // The lead gives the top bits and each later byte adds six: E2 82 AC goes from 0x2 to 0x82 to
  // 0x20AC.
  char32_t code = lead & kLeadBits[length - 1];
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if (!isContinuation(next)) {
      return {};
    }
    code = (code << 6U) | (next & 0x3fU);
  }
  // C0 AF would give 0x2F, which is below the 0x80 that two bytes need, so it is refused.
  if (code < kSmallest[length - 1] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return {};
  }
  return {code, length};
}

bool controlCode(char32_t code) { return code < 0x20 || (code >= 0x7f && code <= 0x9f); }

bool reorderingCode(char32_t code) {
  return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
         (code >= 0x2066 && code <= 0x2069);
}

bool questionMarkCode(char32_t code) { return controlCode(code) || reorderingCode(code); }

}  // namespace

std::size_t sequenceLength(unsigned char lead) { return lengthOf(lead); }

utf8_character decodeCharacter(std::string_view text) { return decode(text); }

bool isControl(char32_t code) { return controlCode(code); }

bool isReordering(char32_t code) { return reorderingCode(code); }

bool isShownAsQuestionMark(char32_t code) { return questionMarkCode(code); }

std::size_t appendPrintable(std::string& shown, std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const utf8_character next = decode(text);
  if (next.length == 0 || questionMarkCode(next.code)) {
    shown += '?';
    // A bad sequence gives up just one byte, so decoding resumes at the very next one: a cut E2 82
    // becomes two question marks.
    return next.length == 0 ? 1 : next.length;
  }
  shown.append(text.substr(0, next.length));
  return next.length;
}

std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    text.remove_prefix(appendPrintable(shown, text));
  }
  return shown;
}

std::size_t shownAsTheyAre(std::string_view text) {
  std::size_t shown = 0;
  while (shown < text.size()) {
    const auto lead = static_cast<unsigned char>(text[shown]);
    // The reordering controls all lie above ASCII, so the control check is enough here and decode
    // can be skipped.
    if (lead < 0x80) {
      if (controlCode(lead)) {
        return shown;
      }
      ++shown;
      continue;
    }
    const utf8_character next = decode(text.substr(shown));
    if (next.length == 0 || questionMarkCode(next.code)) {
      return shown;
    }
    shown += next.length;
  }
  return shown;
}

std::size_t appendPrintableInAscii(std::string& shown, std::string_view text,
                                   int (*characterColumns)(char32_t code)) {
  const utf8_character next = decode(text);
  // Empty text decodes to length 0 as well, and so returns 0 from appendPrintable.
  if (next.length == 0 || next.code < 0x80 || questionMarkCode(next.code)) {
    return appendPrintable(shown, text);
  }
  // The width must not be negative, since the cast would make it a huge count. A width of 0
  // appends nothing, yet the bytes still count as taken.
  shown.append(static_cast<std::size_t>(characterColumns(next.code)), '?');
  return next.length;
}

std::string printableInAscii(std::string_view text, int (*characterColumns)(char32_t code)) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    text.remove_prefix(appendPrintableInAscii(shown, text, characterColumns));
  }
  return shown;
}

std::string printablePrefix(std::string_view text, std::size_t limit) {
  std::string shown;
  for (std::size_t count = 0; !text.empty(); ++count) {
    // Tested only while text remains, so "abc" with a limit of 3 stays whole and with 2 becomes
    // "ab...".
    if (count == limit) {
      return shown + "...";
    }
    text.remove_prefix(appendPrintable(shown, text));
  }
  return shown;
}

int columnsOf(std::string_view text, int (*characterColumns)(char32_t code)) {
  int columns = 0;
  while (!text.empty()) {
    const utf8_character next = decode(text);
    if (next.length == 0) {
      ++columns;
      text.remove_prefix(1);
      continue;
    }
    columns += questionMarkCode(next.code) ? 1 : characterColumns(next.code);
    text.remove_prefix(next.length);
  }
  return columns;
}

int hexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  return -1;
}
