#include "game/answer_log.h"

#include <algorithm>
#include <cctype>

answer_log::answer_log(std::streambuf& typed, std::size_t limit) : typed_(typed), limit_(limit) {}

std::string answer_log::words() {
  keepRead();
  std::string kept = words_;
  if (!kept.empty() && kept.back() == ' ') {
    kept.pop_back();
  }
  return kept;
}

// Takes on what the console has at hand (at least one byte, which may wait
// for the player), never more: the game may end after any word.
answer_log::int_type answer_log::underflow() {
  keepRead();
  if (traits_type::eq_int_type(typed_.sgetc(), traits_type::eof())) {
    return traits_type::eof();
  }
  const std::streamsize ready = std::max<std::streamsize>(typed_.in_avail(), 1);
  const std::streamsize wanted = std::min(ready, static_cast<std::streamsize>(chunk_.size()));
  const std::streamsize got = typed_.sgetn(chunk_.data(), wanted);
  if (got <= 0) {
    return traits_type::eof();
  }
  setg(chunk_.data(), chunk_.data(), chunk_.data() + got);
  return traits_type::to_int_type(*gptr());
}

// What the game has read of the chunk since the last call.
void answer_log::keepRead() {
  keep(eback(), gptr());
  setg(gptr(), gptr(), egptr());
}

void answer_log::keep(const char* from, const char* to) {
  for (; from != to && complete_; ++from) {
    const bool blank = std::isspace(static_cast<unsigned char>(*from)) != 0;
    if (blank && inWord_) {
      words_ += ' ';
    } else if (!blank) {
      words_ += *from;
    }
    inWord_ = !blank;
    if (words_.size() > limit_) {
      complete_ = false;
      words_.clear();
      words_.shrink_to_fit();
    }
  }
}
