/*
 * Tells a shared game's link from other text and reads its seed and words. readShareLink splits
 * the query at '&' and '=' before formDecoded runs, so an encoded "%26" stays inside its value.
 * The answers are decoded twice, in order: the form encoding first, then the results line's
 * escapes.
 */
#include "program/share_link.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

#include "results/result_line.h"
#include "text/utf8.h"

namespace {

// A name or a value of the query, form-decoded: "+" is a blank and %XX the
// byte XX. Empty for a "%" without two hex digits after it.
std::optional<std::string> formDecoded(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      plain += ' ';
    } else if (text[i] != '%') {
      plain += text[i];
    } else {
      // Both digits must lie inside text: "%4" at its end gives high = -1, and text[i + 2] is not
      // read. "%41" gives 4 * 16 + 1 = 65, an 'A'.
      const int high = i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
      const int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
      if (low < 0) {
        return std::nullopt;
      }
      plain += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return plain;
}

bool isUtf8(std::string_view text) {
  while (!text.empty()) {
    // A length of 0 ends the loop, which could not advance otherwise.
    const std::size_t length = decodeCharacter(text).length;
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

// The query of a link: after its first "?" and before any "#"; a query
// given alone may start with its "?".
std::string_view queryOf(std::string_view link) {
  // The fragment goes first, so that a '?' within it starts no query.
  link = link.substr(0, link.find('#'));
  const std::size_t mark = link.find('?');
  if (mark != std::string_view::npos) {
    return link.substr(mark + 1);
  }
  // With no '?', a full address has an empty query, while bare "seed=42&answers=y" is itself the
  // query.
  return link.find("://") == std::string_view::npos ? link : std::string_view();
}

}  // namespace

bool looksLikeShareLink(std::string_view text) {
  constexpr std::array<std::string_view, 4> kMarks = {"://", "?", "seed=", "answers="};
  return std::any_of(kMarks.begin(), kMarks.end(), [text](std::string_view mark) {
    return text.find(mark) != std::string_view::npos;
  });
}

std::optional<shared_game> readShareLink(std::string_view link, std::string& why) {
  std::string_view query = queryOf(link);
  std::optional<std::string> seedText;
  std::optional<std::string> answers;
  while (!query.empty()) {
    const std::string_view pair = query.substr(0, query.find('&'));
    // The last pair has no '&' after it, so min keeps the removal within query.
    query.remove_prefix(std::min(pair.size() + 1, query.size()));
    if (pair.empty()) {
      continue;
    }
    const std::size_t equals = pair.find('=');
    const std::optional<std::string> name = formDecoded(pair.substr(0, equals));
    // A name that cannot be decoded equals neither and is passed over, but a wanted value that
    // cannot be decoded refuses the link.
    std::optional<std::string>* const wanted =
        name == "seed" ? &seedText : (name == "answers" ? &answers : nullptr);
    // The first of each, as the page takes them; the others are no concern.
    if (wanted == nullptr || wanted->has_value()) {
      continue;
    }
    *wanted = formDecoded(equals == std::string_view::npos ? std::string_view()
                                                           : pair.substr(equals + 1));
    if (!wanted->has_value()) {
      why = "a '%' in it is no %XX";
      return std::nullopt;
    }
  }
  if (!seedText || !answers) {
    why = "it has no seed=N&answers=... of a game that the page shared";
    return std::nullopt;
  }
  shared_game game;
  const char* const end = seedText->data() + seedText->size();
  // Parsing stops at the first character that is no digit, so "42x" leaves stop short of end;
  // 4294967296 overflows and sets error.
  const auto [stop, error] = std::from_chars(seedText->data(), end, game.seed);
  if (seedText->empty() || error != std::errc() || stop != end) {
    why = "its seed is no number from 0 to 4294967295";
    return std::nullopt;
  }
  if (!isUtf8(*answers)) {
    why = "its answers are no UTF-8";
    return std::nullopt;
  }
  // Measured while still escaped, as a line holds them; line_splitter takes no line of kLineLimit
  // bytes or more.
  if (answers->size() >= kLineLimit) {
    why = "its answers are longer than a kept game's";
    return std::nullopt;
  }
  std::optional<std::string> words = unescapeValue(*answers);
  if (!words) {
    why = "its answers hold a backslash that is no escape of a results line";
    return std::nullopt;
  }
  game.answers = std::move(*words);
  return game;
}
