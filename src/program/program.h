#ifndef ARENA_PROGRAM_PROGRAM_H_
#define ARENA_PROGRAM_PROGRAM_H_

#include "program/room.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/game_record.h"

// The program's ways in, which main.cpp wires to the platform's console,
// chance, clock and results file. main() takes the first; in the browser,
// the page's entries (program/web/page_entries.cpp) take the last two, so
// that the page carries none of the command line's other answers (the table
// of kept games, a kept game's replay, the usage).

// The whole program for one command line; its exit status.
int runArena(int argc, const char* const* argv);

// Plays seeded game seed, as "arena --seed N" does, and keeps it in the
// player's results; the exit status.
int playSeededGame(std::uint32_t seed);

// Plays seeded game seed again from its answers (one blank between two) on
// the platform's console, and keeps nothing; the exit status, and in record
// the game as it ended when it ended by itself.
int replayAnswers(std::uint32_t seed, std::string_view answers, std::optional<game_record>& record);

#endif  // ARENA_PROGRAM_PROGRAM_H_
