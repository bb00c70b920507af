#include "terminal/stream_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "game/seeded_random.h"
#include "game/stages.h"
#include "terminal/screen_controls.h"
#include "text/text_width.h"
#include "text/utf8.h"

namespace {

// A console over a string of typed answers that keeps every byte it
// delivers, to a terminal or to a pipe. A pause waits for no key.
class string_console : public stream_console {
 public:
  string_console(std::string typed, bool terminal)
      : stream_console(terminal), typed_(std::move(typed)) {}
  ~string_console() override { close(); }
  string_console(const string_console&) = delete;
  string_console& operator=(const string_console&) = delete;

  void clear() override {
    output().control(kClearScreen);
    output().startScreen();
  }

  const std::string& delivered() const { return delivered_; }

 private:
  bool write(std::string_view bytes) override {
    delivered_.append(bytes);
    return true;
  }
  std::size_t read(char* into, std::size_t size) override {
    const std::size_t given = std::min(size, typed_.size() - at_);
    typed_.copy(into, given, at_);
    at_ += given;
    return given;
  }
  bool waitsForKeys() const override { return false; }
  void waitForKey() override {}
  void release(bool /*delivered*/) override {}

  std::string typed_;
  std::size_t at_ = 0;
  std::string delivered_;
};

// What a game delivers with the answers given, to a terminal or a pipe.
std::string played(const std::string& answers, bool terminal) {
  string_console con(answers, terminal);
  seeded_random chance(42);
  playGame(con, chance);
  con.close();
  return con.delivered();
}

// The controls that reorder a line, written out here as the terminal's
// side of the rule, apart from the game's own list.
bool reorders(char32_t code) {
  return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
         (code >= 0x2066 && code <= 0x2069);
}

// Where output holds something that could drive a terminal or turn its line
// around, the game's own clears taken out: a control byte but the line end,
// a byte that is no UTF-8, a C1 character or a reordering control.
// npos when it holds none.
std::size_t firstUnsafe(std::string output) {
  for (std::size_t at = output.find(kClearScreen); at != std::string::npos;
       at = output.find(kClearScreen, at)) {
    output.erase(at, kClearScreen.size());
  }
  std::string_view rest = output;
  while (!rest.empty()) {
    const auto byte = static_cast<unsigned char>(rest.front());
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\n') || byte == 0x7f) {
        return output.size() - rest.size();
      }
      rest.remove_prefix(1);
      continue;
    }
    const utf8_character next = decodeCharacter(rest);
    if (next.length == 0 || next.code <= 0x9f || reorders(next.code)) {
      return output.size() - rest.size();
    }
    rest.remove_prefix(next.length);
  }
  return std::string::npos;
}

// The status screen's name line.
std::string nameLine(const std::string& output) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("# Player") != std::string::npos) {
      return line.substr(line.find("# Player"));
    }
  }
  return "(no name line)";
}

// A name of up to 40 bytes, none of them a blank (which would end the name's
// word): half of them drawn from the bytes that make controls, reordering
// controls and broken characters, half of them any byte.
std::string aName(std::mt19937& chance) {
  static constexpr unsigned char kTelling[] = {
      0x1b, 0x07, 0x7f, 0x9b, 0x9c, 0x9d, 0xc2, 0xc0, 0xd8, 0xe2, 0x80,
      0x81, 0x8e, 0x8f, 0xaa, 0xae, 0xa6, 0xa9, 0xed, 0xa0, 0xf0, 0x9f,
      0xff, 'H',  'e',  0xc3, 0xab, 0xe5, 0x8b, 0x87, '[',  ';',
  };
  std::string name;
  const std::size_t length = 1 + chance() % 40;
  while (name.size() < length) {
    const auto byte = chance() % 2 == 0 ? kTelling[chance() % sizeof kTelling]
                                        : static_cast<unsigned char>(chance());
    if (std::string_view(" \t\n\v\f\r").find(static_cast<char>(byte)) == std::string_view::npos) {
      name += static_cast<char>(byte);
    }
  }
  return name;
}

}  // namespace

// For any bytes of a name, a terminal gets no control but the game's own
// screen controls and line ends, and no reordering control, on the status
// screen and in the messages; a pipe gets the name's very bytes, and both
// pad its frame alike. The names are drawn from a fixed seed, so that any
// failure plays again.
TEST(stream_console_test, NoNameDrivesOrReordersTheTerminalAndAPipeKeepsItsBytes) {
  std::mt19937 chance(30);
  for (int game = 0; game < 2000; ++game) {
    const std::string name = aName(chance);
    SCOPED_TRACE(testing::PrintToString(name));
    const std::string answers = name + "\n1\n1\n2\n1\n0\ny\n";
    const std::string onTerminal = played(answers, true);
    const std::size_t unsafe = firstUnsafe(onTerminal);
    ASSERT_EQ(unsafe, std::string::npos)
        << "at " << unsafe << ": " << testing::PrintToString(onTerminal.substr(unsafe, 8));
    const std::string onPipe = played(answers, false);
    ASSERT_NE(onPipe.find("# Player"), std::string::npos) << onPipe;
    const std::string pipeLine = nameLine(onPipe);
    EXPECT_NE(pipeLine.find(name + "   LV."), std::string::npos) << pipeLine;
    const std::string terminalLine = nameLine(onTerminal);
    EXPECT_EQ(textColumns(terminalLine), textColumns(pipeLine)) << terminalLine;
  }
}
