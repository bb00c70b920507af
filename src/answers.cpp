#include "answers.h"

#include <cctype>
#include <istream>

namespace {

bool atEnd(std::istream& in) { return in.peek() == std::char_traits<char>::eof(); }

bool atSpace(std::istream& in) { return std::isspace(in.peek()) != 0; }

void skipRestOfWord(std::istream& in) {
  while (!atEnd(in) && !atSpace(in)) {
    in.get();
  }
}

}  // namespace

std::optional<std::string> readWord(std::istream& in) {
  in >> std::ws;
  if (atEnd(in)) {
    return std::nullopt;
  }
  std::string word;
  while (word.size() < kWordLimit && !atEnd(in) && !atSpace(in)) {
    word += static_cast<char>(in.get());
  }
  skipRestOfWord(in);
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
