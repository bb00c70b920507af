#ifndef ARENA_GAME_ANSWER_LOG_H_
#define ARENA_GAME_ANSWER_LOG_H_

#include "game/room.h"

#include <array>
#include <cstddef>
#include <streambuf>
#include <string>

// The player's typing as the game reads it: passes the console's input on
// unchanged and keeps the words that the game has taken from it, in order.
// The game reads words and numbers, each after any white space, so those
// words given again, one a line, make the game read exactly what it read.
// Memory stays bounded: past limit bytes the words are no longer kept, and
// complete() tells so.
class answer_log : public std::streambuf {
 public:
  answer_log(std::streambuf& typed, std::size_t limit);

  answer_log(const answer_log&) = delete;
  answer_log& operator=(const answer_log&) = delete;

  // The words read so far, each but the last followed by one blank.
  std::string words();
  // Whether words() holds every word read.
  bool complete() const { return complete_; }

 protected:
  int_type underflow() override;

 private:
  void keep(const char* from, const char* to);
  void keepRead();

  std::streambuf& typed_;
  const std::size_t limit_;
  std::string words_;
  bool inWord_ = false;
  bool complete_ = true;
  std::array<char, 4096> chunk_{};
};

#endif  // ARENA_GAME_ANSWER_LOG_H_
