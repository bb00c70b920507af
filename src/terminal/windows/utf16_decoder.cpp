/*
 * Converts UTF-16 to UTF-8 unit by unit, with held_ as the only state that lasts between calls.
 * decode leaves a trailing high surrogate there for the next decode to pair or replace. finish
 * belongs after the last decode, or that surrogate would vanish without a replacement character.
 */
#include "terminal/windows/utf16_decoder.h"

namespace {

constexpr char32_t kReplacement = 0xFFFDU;

bool isHigh(char32_t unit) { return unit >= 0xD800U && unit <= 0xDBFFU; }
bool isLow(char32_t unit) { return unit >= 0xDC00U && unit <= 0xDFFFU; }

void append(std::string& into, char32_t code) {
  const auto byte = [&into](char32_t value) { into.push_back(static_cast<char>(value)); };
  if (code < 0x80U) {
    byte(code);
  } else if (code < 0x800U) {
    byte(0xC0U | (code >> 6U));
    byte(0x80U | (code & 0x3FU));
  } else if (code < 0x10000U) {
    byte(0xE0U | (code >> 12U));
    byte(0x80U | ((code >> 6U) & 0x3FU));
    byte(0x80U | (code & 0x3FU));
  } else {
    byte(0xF0U | (code >> 18U));
    byte(0x80U | ((code >> 12U) & 0x3FU));
    byte(0x80U | ((code >> 6U) & 0x3FU));
    byte(0x80U | (code & 0x3FU));
  }
}

}  // namespace

std::string utf16_decoder::decode(std::wstring_view units) {
  std::string text;
  text.reserve(units.size() * 3);
  for (const wchar_t each : units) {
    const auto unit = static_cast<char32_t>(static_cast<unsigned>(each) & 0xFFFFU);
    if (held_ != 0) {
      const auto high = static_cast<char32_t>(held_);
      // Cleared before the test, so that a second high surrogate in a row can be held in its turn
      // below.
      held_ = 0;
      if (isLow(unit)) {
        // D83D then DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
        append(text, 0x10000U + ((high - 0xD800U) << 10U) + (unit - 0xDC00U));
        continue;
      }
      // No continue here: the unit that failed to pair is still handled on its own.
      append(text, kReplacement);
    }
    if (isHigh(unit)) {
      held_ = each;
    } else if (isLow(unit)) {
      append(text, kReplacement);
    } else {
      append(text, unit);
    }
  }
  return text;
}

std::string utf16_decoder::finish() {
  std::string text;
  if (held_ != 0) {
    held_ = 0;
    append(text, kReplacement);
  }
  return text;
}

std::string utf16_decoder::whole(std::wstring_view units) {
  utf16_decoder decoder;
  std::string text = decoder.decode(units);
  text.append(decoder.finish());
  return text;
}
