#ifndef ARENA_RESULTS_RESULT_LINE_H_
#define ARENA_RESULTS_RESULT_LINE_H_

#include "results/room.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_chance.h"
#include "game/game_record.h"
#include "results/kept_game.h"

// A game's line: tab-separated key=value fields, in this order: version,
// end, name, result, stage, level, turns, hp, mp; then its replay: for a
// seeded game seed and answers, for an unseeded one clock (see clockText),
// rand (the C library that drew its chance) and words (its answers), or
// replay=cut when the replay would not fit; then the line end. In a value, "\" is written "\\", a
// tab "\t", a line end "\n", and "=", every other control character (C0,
// DEL, C1) and every byte that is no UTF-8 as "\xNN".

// The longest line, its line end included. A seeded game whose line would
// be longer is kept without its seed and answers, and so without a replay
// (an unseeded one without its clock, rand and words); a reader skips any
// longer line.
inline constexpr std::size_t kLineLimit = std::size_t{8} * 1024;

// The most that a line keeps of a game's stage, level and turns: what the
// table's columns show. A reader refuses a line past them, and a game past
// them (none goes so far) is kept at them, so that its line can be read.
inline constexpr int kLastStage = 5;
inline constexpr int kHighestLevel = 99999;
inline constexpr int kMostTurns = 999999;

std::string escapeValue(std::string_view value);
// Empty when the value holds an escape that is none of the above.
std::optional<std::string> unescapeValue(std::string_view value);

// As much of value as unescapes, up to its first escape that is none;
// whole tells whether that is all of it.
std::string unescapedPrefix(std::string_view value, bool& whole);

// The line of a finished game, which ended at end (see utcText), with its
// replay when its chance is known: a seed, or clock readings and their C
// library (a chance with neither keeps no replay, as lines before replays
// of unseeded games did).
std::string resultLine(const game_record& game, const game_chance& chance, std::string_view version,
                       std::string_view end);
// The same for a seeded game, or with no seed one whose chance is not known.
std::string resultLine(const game_record& game, std::optional<std::uint32_t> seed,
                       std::string_view version, std::string_view end);

// Clock readings, compactly: each one as its step from the one before (the
// first from 0), a signed decimal, "," between two, and a step that repeats
// as step*count. 1766140800,0*4,1 is 1766140800 five times, then 1766140801.
std::string clockText(const std::vector<std::uint32_t>& readings);
// The readings again; empty for text that is none, or that holds more than
// c_random::kReadingsLimit readings.
std::optional<std::vector<std::uint32_t>> readClockText(std::string_view text);

// The game that a line tells (without its line end), or empty when the line
// cannot be read: a field with no "=", a value that is no escape or no
// number in its range, a field missing or given twice. Unknown fields are
// kept in others.
std::optional<kept_game> readResultLine(std::string_view line);

// "victory", "defeat", "quit" or "eof".
std::string_view resultName(game_result result);

#endif  // ARENA_RESULTS_RESULT_LINE_H_
