#ifndef ARENA_PROGRAM_SHARE_LINK_H_
#define ARENA_PROGRAM_SHARE_LINK_H_

#include "program/room.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A game that the browser page shares as a link: its address carries the
// seed and the answers, as a results line writes them (escaped), in the
// form encoding of the address's query (a blank as "+", any other byte but
// letters, digits and "*-._" as %XX), for example
// https://example.org/arena/index.html?seed=42&answers=Hero+1+1+0+y+
// The page itself reads the first "seed" and the first "answers" there.
struct shared_game {
  std::uint32_t seed = 0;
  std::string answers;  // The words, plain again, one blank between two.
};

// Whether an argument is meant as a link (or its seed=...&answers=... part)
// rather than a kept game's number: it holds "://", "?", "seed=" or
// "answers=".
bool looksLikeShareLink(std::string_view text);

// The game that a link, or its query alone (with or without its "?"),
// shares; empty, with why in a few words, when it shares none: no seed or
// no answers, a seed that is no number from 0 to 4294967295, a "%" that is
// no %XX, answers that are no UTF-8, hold an escape that is none, or are
// longer than a kept line holds.
std::optional<shared_game> readShareLink(std::string_view link, std::string& why);

#endif  // ARENA_PROGRAM_SHARE_LINK_H_
