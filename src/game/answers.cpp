#include "game/answers.h"

#include <cctype>
#include <istream>

namespace {

using traits = std::char_traits<char>;

bool atEnd(std::istream& in) { return in.peek() == traits::eof(); }

// Reads the rest of the word (at most limit bytes of it into kept) straight
// from the buffer: a word may be very long, and this is the hot loop then.
void readRestOfWord(std::istream& in, std::string* kept, std::size_t limit) {
  std::streambuf& typed = *in.rdbuf();
  for (traits::int_type next = typed.sgetc();; next = typed.snextc()) {
    if (traits::eq_int_type(next, traits::eof())) {
      in.setstate(std::ios::eofbit);
      return;
    }
    if (std::isspace(next) != 0) {
      return;
    }
    if (kept != nullptr && kept->size() < limit) {
      kept->push_back(traits::to_char_type(next));
    }
  }
}

void skipRestOfWord(std::istream& in) { readRestOfWord(in, nullptr, 0); }

}  // namespace

std::optional<std::string> readWord(std::istream& in) {
  in >> std::ws;
  if (atEnd(in)) {
    return std::nullopt;
  }
  std::string word;
  readRestOfWord(in, &word, kWordLimit);
  return word;
}

std::optional<int> readNumber(std::istream& in) {
  in >> std::ws;
  if (atEnd(in)) {
    return std::nullopt;
  }
  int number = 0;
  if (in >> number) {
    return number;
  }
  // A word was typed but it is no int: one wrong answer, read to its end.
  in.clear();
  skipRestOfWord(in);
  return kNoChoice;
}
