/*
 * Converts UTF-8 to UTF-16 character by character, keeping only an unfinished tail in held_
 * between calls. encode puts that tail before the new bytes and decodes the two as one text.
 * finish, after the last encode, turns a tail that was never completed into question marks.
 */
#include "terminal/windows/utf16_encoder.h"

#include <algorithm>
#include <cstddef>

#include "text/utf8.h"

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// Whether the bytes at the end of text are the start of a character that
// more bytes could finish: a lead byte and continuation bytes, too few.
bool isCut(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest.front());
  // C0 and C1 begin only overlong forms, and bytes above F4 only codes past U+10FFFF, so more
  // bytes could not complete them.
  if (lead < 0xC2U || lead > 0xF4U || rest.size() >= sequenceLength(lead)) {
    return false;
  }
  const std::string_view after = rest.substr(1);
  return std::all_of(after.begin(), after.end(),
                     [](char byte) { return isContinuation(static_cast<unsigned char>(byte)); });
}

void append(std::wstring& into, char32_t code) {
  if (code < 0x10000U) {
    into.push_back(static_cast<wchar_t>(code));
    return;
  }
  // U+1F600 leaves 0xF600 here, split into D83D and DE00.
  const char32_t offset = code - 0x10000U;
  into.push_back(static_cast<wchar_t>(0xD800U + (offset >> 10U)));
  into.push_back(static_cast<wchar_t>(0xDC00U + (offset & 0x3FFU)));
}

}  // namespace

std::wstring utf16_encoder::encode(std::string_view bytes) {
  std::string text = held_;
  text.append(bytes);
  held_.clear();
  std::wstring units;
  units.reserve(text.size());
  std::string_view rest = text;
  while (!rest.empty()) {
    const utf8_character character = decodeCharacter(rest);
    if (character.length != 0) {
      append(units, character.code);
      rest.remove_prefix(character.length);
    } else if (isCut(rest)) {
      held_ = rest;
      break;
    } else {
      units.push_back(L'?');
      // Only one byte goes, so E2 82 41 gives two question marks and then the A.
      rest.remove_prefix(1);
    }
  }
  return units;
}

std::wstring utf16_encoder::finish() {
  std::wstring units(held_.size(), L'?');
  held_.clear();
  return units;
}

std::wstring utf16_encoder::whole(std::string_view text) {
  utf16_encoder encoder;
  std::wstring units = encoder.encode(text);
  units.append(encoder.finish());
  return units;
}
