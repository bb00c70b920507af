#ifndef ARENA_ANSWERS_H_
#define ARENA_ANSWERS_H_

#include <iosfwd>
#include <optional>

// Reads the player's number answer. An answer that is not a number (or does
// not fit an int) is skipped to the end of its word and comes back as
// kNoChoice, which matches no menu entry. Empty only at the end of input.
std::optional<int> readNumber(std::istream& in);

// A number that no question offers as a choice.
inline constexpr int kNoChoice = -1;

#endif  // ARENA_ANSWERS_H_
