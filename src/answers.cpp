#include "answers.h"

#include <cctype>
#include <istream>

namespace {

bool atEnd(std::istream& in) { return in.peek() == std::char_traits<char>::eof(); }

void skipRestOfWord(std::istream& in) {
  while (!atEnd(in) && std::isspace(in.peek()) == 0) {
    in.get();
  }
}

}  // namespace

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
