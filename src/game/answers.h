#ifndef ARENA_GAME_ANSWERS_H_
#define ARENA_GAME_ANSWERS_H_

#include "game/room.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

// The longest word kept, in bytes: a name longer than any terminal line.
inline constexpr std::size_t kWordLimit = 256;

// Reads the player's next word. Bytes past kWordLimit belong to the same word
// and are read and dropped, so the next answer starts after it. Empty only at
// the end of input.
std::optional<std::string> readWord(std::istream& in);

// Reads the player's number answer. An answer that is not a number (or does
// not fit an int) is skipped to the end of its word and comes back as
// kNoChoice, which matches no menu entry. Empty only at the end of input.
std::optional<int> readNumber(std::istream& in);

// A number that no question offers as a choice.
inline constexpr int kNoChoice = -1;

#endif  // ARENA_GAME_ANSWERS_H_
