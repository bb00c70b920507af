#include "terminal/screen_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "terminal/input_buffer.h"

namespace {

// A sink that keeps every delivery but the one it is told to fail.
struct deliveries {
  std::vector<std::string> made;
  int calls = 0;
  int failingCall = 0;  // From 1; 0: none fails.

  screen_buffer::sink sink() {
    return [this](std::string_view bytes) {
      if (++calls == failingCall) {
        return false;
      }
      made.emplace_back(bytes);
      return true;
    };
  }
};

}  // namespace

TEST(screen_buffer_test, HoldsEverythingUntilDelivered) {
  deliveries to;
  screen_buffer buffer(to.sink(), true);
  std::ostream out(&buffer);
  out << "STAGE" << 1 << std::endl << "Your opponent" << std::endl;
  EXPECT_TRUE(to.made.empty());
  EXPECT_TRUE(buffer.deliver());
  EXPECT_TRUE(buffer.deliver());  // Nothing more held: no empty write.
  EXPECT_EQ(to.made, std::vector<std::string>{"STAGE1\nYour opponent\n"});
}

TEST(screen_buffer_test, KeepsTheScreenSinceTheLastClearWithoutControls) {
  deliveries to;
  screen_buffer buffer(to.sink(), true);
  std::ostream out(&buffer);
  buffer.control("<enter>");
  out << "first screen\n";
  buffer.startScreen();
  out << "second ";
  buffer.control("<control>");
  out << "screen: ";
  EXPECT_EQ(buffer.screen(), "second screen: ");
  EXPECT_FALSE(buffer.atLineStart());
  buffer.deliver();
  EXPECT_EQ(to.made.at(0), "<enter>first screen\nsecond <control>screen: ");
}

TEST(screen_buffer_test, DeliversAtOnceWhenItHoldsTooMuch) {
  deliveries to;
  screen_buffer buffer(to.sink(), false);
  std::ostream out(&buffer);
  const std::string line(1000, 'x');
  for (std::size_t written = 0; written < 3 * screen_buffer::kHoldLimit; written += line.size()) {
    out << line;
  }
  EXPECT_EQ(to.made.size(), 2U);
  EXPECT_TRUE(buffer.screen().empty()) << "a pipe keeps no screen";
}

TEST(screen_buffer_test, DeliversExactlyWhenItHoldsTheLimit) {
  deliveries to;
  screen_buffer buffer(to.sink(), true);
  std::ostream out(&buffer);
  out << std::string(screen_buffer::kHoldLimit - 1, 'x');
  EXPECT_TRUE(to.made.empty());
  out << 'y';
  ASSERT_EQ(to.made.size(), 1U);
  EXPECT_EQ(to.made.at(0).size(), screen_buffer::kHoldLimit);
  EXPECT_EQ(to.made.at(0).back(), 'y');
}

// What is held grows by itself up to the first room; past it, the room of a
// whole delivery is made at once, so that the held text is not copied again
// into ever larger buffers. Each row: the bytes to hold, the room they are
// in, and the room to hold them in.
TEST(screen_buffer_test, PastTheFirstRoomAWholeDeliverysRoomIsMadeAtOnce) {
  constexpr std::size_t kFirst = screen_buffer::kFirstRoom;
  constexpr std::size_t kWhole = screen_buffer::kHoldLimit + kFirst;
  const struct {
    const char* name;
    std::size_t wanted;
    std::size_t capacity;
    std::size_t room;
  } kCases[] = {
      {"nothing", 0, 15, 15},
      {"within the room", 100, 120, 120},
      {"past the room, within the first room", kFirst, 2048, 2048},
      {"one byte past the first room", kFirst + 1, kFirst, kWhole},
      {"past the first room, within the room", kFirst + 1, kFirst + 10, kFirst + 10},
      {"a whole delivery, in its room", kWhole, kWhole, kWhole},
      {"more than a whole delivery", kWhole + 1, kWhole, kWhole + 1},
      {"a write longer than a delivery", 5 * kWhole, kFirst, 5 * kWhole},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screen_buffer::roomFor(c.wanted, c.capacity), c.room);
  }
}

// Written a piece at a time, as the game writes, what is held stays in a
// small room up to the first room, then moves once into a whole delivery's
// room and stays there until it is delivered, at a terminal or not.
TEST(screen_buffer_test, WhatIsHeldMovesOnceIntoADeliverysRoom) {
  constexpr std::size_t kWhole = screen_buffer::kHoldLimit + screen_buffer::kFirstRoom;
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "a terminal" : "a pipe");
    deliveries to;
    screen_buffer buffer(to.sink(), terminal);
    std::ostream out(&buffer);
    const std::string piece(1000, 'x');
    for (int i = 0; i < 4; ++i) {
      out << piece;
    }
    EXPECT_LE(buffer.heldRoom(), screen_buffer::kFirstRoom);
    out << piece;
    EXPECT_EQ(buffer.heldRoom(), kWhole);
    while (to.made.empty()) {
      out << piece;
      EXPECT_EQ(buffer.heldRoom(), kWhole);
    }
  }
}

// A screen is kept for drawing again up to 64 KiB; a longer one is drawn
// again cut short.
TEST(screen_buffer_test, KeepsAScreenOfUpTo64KiB) {
  deliveries to;
  screen_buffer buffer(to.sink(), true);
  std::ostream out(&buffer);
  out << std::string(70000, 'x');
  EXPECT_EQ(buffer.screen().size(), std::size_t{65536});
  buffer.startScreen();
  out << "STAGE1";
  EXPECT_EQ(buffer.screen(), "STAGE1");
}

// A name's control characters, shown on a terminal: each one a visible "?",
// so that no name can drive the terminal. A pipe or a file keeps every byte.
TEST(screen_buffer_test, ATerminalIsShownControlCharactersVisibly) {
  const struct {
    const char* label;
    std::string name;
    std::string onTerminal;
  } kCases[] = {
      {"plain", "Hero", "Hero"},
      {"accents and CJK stay", "H\xc3\xa9ros\xe5\x8b\x87", "H\xc3\xa9ros\xe5\x8b\x87"},
      {"escape sequences", "X\x1b]0;PWNED\a\x1b[6n", "X?]0;PWNED??[6n"},
      {"first and last C0", std::string("\x01\x1f", 2), "??"},
      {"a NUL byte", std::string("a\0b", 3), "a?b"},
      {"DEL", "a\x7f", "a?"},
      {"first and last C1", "\xc2\x80\xc2\x9f", "??"},
      {"C1 CSI",
       "\xc2\x9b"
       "6n",
       "?6n"},
      {"no-break space is no control", "\xc2\xa0", "\xc2\xa0"},
      {"space and printables stay", " ~", " ~"},
      {"a cut character", "\xc2", "?"},
      // Raw C1 bytes, which a terminal that takes 8-bit controls obeys: CSI
      // to clear it, OSC 52 to fill its clipboard, BEL and ST to end them.
      {"raw CSI and OSC",
       "X\x9b"
       "2J\x9d"
       "52;c;QQ==\x07Y\x9c",
       "X?2J?52;c;QQ==?Y?"},
      {"reordering controls",
       "\xe2\x80\xae"
       "ab\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c",
       "?ab????"},
      {"an overlong ESC and a surrogate", "\xc0\x9b\xed\xa0\x80", "?????"},
      {"a joiner and Hebrew stay", "\xe2\x80\x8d\xd7\xa9", "\xe2\x80\x8d\xd7\xa9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    for (const bool terminal : {true, false}) {
      deliveries to;
      screen_buffer buffer(to.sink(), terminal);
      std::ostream out(&buffer);
      out << "# Player" << c.name << std::endl;
      buffer.deliver();
      const std::string expected = "# Player" + (terminal ? c.onTerminal : c.name) + "\n";
      EXPECT_EQ(to.made.at(0), expected) << (terminal ? "terminal" : "pipe");
    }
  }
}

// A terminal whose character set is not UTF-8 gets printable ASCII alone:
// each character outside ASCII is a "?" for each column it takes, and the
// screen kept for a redraw is the same. The same name at a UTF-8 terminal
// is shown as it is, and a pipe or a file keeps its bytes, whichever the
// character set.
TEST(screen_buffer_test, ATerminalThatIsNotUtf8IsShownAsciiInTheSameColumns) {
  const struct {
    const char* label;
    std::string name;
    std::string inAscii;
    std::string inUtf8;
  } kCases[] = {
      {"plain", "Hero", "Hero", "Hero"},
      {"an accent", "H\xc3\xa9ro", "H?ro", "H\xc3\xa9ro"},
      {"CJK, holding 0x9D", "\xe6\x9d\x8e", "??", "\xe6\x9d\x8e"},
      {"an emoji", "\xf0\x9f\x98\x80x", "??x", "\xf0\x9f\x98\x80x"},
      {"a combining mark", "e\xcc\x81x", "ex", "e\xcc\x81x"},
      {"OSC and ST in letters",
       "He\xc3\x9d"
       "0;t\xc3\x9cro",
       "He?0;t?ro",
       "He\xc3\x9d"
       "0;t\xc3\x9cro"},
      {"controls stay one each",
       "X\x9b"
       "2J\xc2\x9d\x1b\xe2\x80\xae",
       "X?2J???", "X?2J???"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    for (const bool utf8 : {false, true}) {
      for (const bool terminal : {true, false}) {
        deliveries to;
        screen_buffer buffer(to.sink(), terminal, utf8);
        std::ostream out(&buffer);
        out << "# Player" << c.name << std::endl;
        buffer.deliver();
        const std::string shown = !terminal ? c.name : utf8 ? c.inUtf8 : c.inAscii;
        EXPECT_EQ(to.made.at(0), "# Player" + shown + "\n")
            << (terminal ? "terminal" : "pipe") << (utf8 ? " in UTF-8" : " in ASCII");
        if (terminal) {
          EXPECT_EQ(buffer.screen(), to.made.at(0));
        }
      }
    }
  }
}

// Plain bytes (printable ASCII and the line end) go in eight at a time; any
// other byte stops the run wherever it stands among the eight, is shown as a
// terminal is to see it, and the run goes on after it, all in one write.
TEST(screen_buffer_test, ABytePastPlainTextIsSeenWhereverItStands) {
  const struct {
    const char* label;
    std::string written;
    std::string onTerminal;
  } kKinds[] = {
      {"NUL", std::string(1, '\0'), "?"},
      {"the last C0 control", "\x1f", "?"},
      {"escape", "\x1b", "?"},
      {"DEL", "\x7f", "?"},
      {"C1 CSI", "\xc2\x9b", "?"},
      {"a two-byte character", "\xc3\xa9", "\xc3\xa9"},
      {"a three-byte character", "\xe5\x8b\x87", "\xe5\x8b\x87"},
      {"a four-byte character", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"a character cut short", "\xe5\x8b", "??"},
      {"a raw CSI", "\x9b", "?"},
      {"a right-to-left override", "\xe2\x80\xae", "?"},
      {"a line end, then a control", "\n\x07", "\n?"},
  };
  for (const auto& kind : kKinds) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{9}}) {
        SCOPED_TRACE(std::string(kind.label) + " after " + std::to_string(before) +
                     " plain bytes, before " + std::to_string(after));
        deliveries to;
        screen_buffer buffer(to.sink(), true);
        std::ostream out(&buffer);
        const auto amidPlain = [before, after](const std::string& text) {
          return std::string(before, 'a').append(text).append(after, 'b');
        };
        out << amidPlain(kind.written);
        buffer.deliver();
        EXPECT_EQ(to.made.at(0), amidPlain(kind.onTerminal));
        EXPECT_EQ(buffer.screen(), to.made.at(0));
      }
    }
  }
}

// And so past a name's characters outside ASCII, which a terminal that
// shows UTF-8 is given in one piece: a byte that the rule changes is seen
// after any number of them, and so is a line end.
TEST(screen_buffer_test, ABytePastCharactersOutsideAsciiIsSeenWhereverItStands) {
  const struct {
    const char* label;
    std::string written;
    std::string onTerminal;
  } kKinds[] = {
      {"nothing", "", ""},
      {"NUL", std::string(1, '\0'), "?"},
      {"escape", "\x1b[2J", "?[2J"},
      {"DEL", "\x7f", "?"},
      {"C1 CSI", "\xc2\x9b", "?"},
      {"a right-to-left override", "\xe2\x80\xae", "?"},
      {"a character cut short", "\xe5\x8b", "??"},
      {"a line end", "\n", "\n"},
      {"a line end, then a control", "\n\x07", "\n?"},
      {"a line end, then plain text", "\nab", "\nab"},
  };
  // Characters of two, three and four bytes, in turn.
  const char* const kCharacters[] = {"\xc3\xa9", "\xe5\x8b\x87", "\xf0\x9f\x98\x80"};
  for (const auto& kind : kKinds) {
    for (std::size_t characters = 1; characters <= 4; ++characters) {
      SCOPED_TRACE(std::string(kind.label) + " after " + std::to_string(characters) +
                   " characters");
      deliveries to;
      screen_buffer buffer(to.sink(), true);
      std::ostream out(&buffer);
      std::string before = "a";
      for (std::size_t i = 0; i < characters; ++i) {
        before += kCharacters[i % 3];
      }
      out << before + kind.written + "z";
      buffer.deliver();
      EXPECT_EQ(to.made.at(0), before + kind.onTerminal + "z");
      EXPECT_EQ(buffer.screen(), to.made.at(0));
    }
  }
}

// One write that passes the hold limit is delivered whole, as it was made
// visible; the screen keeps its first kScreenLimit bytes.
TEST(screen_buffer_test, AWritePastTheHoldLimitIsDeliveredWhole) {
  deliveries to;
  screen_buffer buffer(to.sink(), true);
  std::ostream out(&buffer);
  const std::string plain(screen_buffer::kHoldLimit - 3, 'x');
  out << plain + "ab\x1b[2J\n";
  ASSERT_EQ(to.made.size(), 1U);
  EXPECT_EQ(to.made.at(0), plain + "ab?[2J\n");
  EXPECT_EQ(buffer.screen(), to.made.at(0).substr(0, screen_buffer::kScreenLimit));
  EXPECT_TRUE(buffer.atLineStart());
}

TEST(screen_buffer_test, AfterAFailedDeliveryDropsEverything) {
  deliveries to;
  to.failingCall = 1;
  screen_buffer buffer(to.sink(), true);
  std::ostream out(&buffer);
  out << "lost";
  EXPECT_FALSE(buffer.deliver());
  out << "also lost\n";
  EXPECT_EQ(buffer.screen(), "lost") << "output was still kept after the failure";
  EXPECT_FALSE(buffer.atLineStart());
  EXPECT_FALSE(buffer.deliver());
  EXPECT_TRUE(buffer.failed());
  EXPECT_TRUE(to.made.empty());
  EXPECT_EQ(to.calls, 1) << "a failed output was tried again";
}

TEST(input_buffer_test, AsksItsSourceOnlyWhenEmptyAndNeverAfterTheEnd) {
  std::vector<std::string> chunks = {"Hero 1", "\n0"};
  int asked = 0;
  input_buffer buffer([&](char* into, std::size_t size) -> std::size_t {
    ++asked;
    if (chunks.empty()) {
      return 0;
    }
    const std::string next = chunks.front().substr(0, size);
    chunks.erase(chunks.begin());
    next.copy(into, next.size());
    return next.size();
  });
  std::istream in(&buffer);
  std::string name;
  int job = 0;
  int command = 0;
  EXPECT_TRUE(in >> name >> job >> command);
  EXPECT_EQ(name, "Hero");
  EXPECT_EQ(command, 0);
  EXPECT_FALSE(in >> command);
  EXPECT_FALSE(in >> command);
  EXPECT_TRUE(buffer.ended());
  EXPECT_EQ(asked, 3);
}

// Typing read ahead joins what is still unread, in order, up to the room
// of the buffer; what is left waits for the next ask, and after the end
// nothing more is asked.
TEST(input_buffer_test, ReadsAheadAfterWhatIsUnreadUpToItsRoom) {
  std::vector<std::string> waiting;
  const auto from = [&](char* into, std::size_t size) -> std::size_t {
    if (waiting.empty()) {
      return 0;
    }
    std::string& next = waiting.front();
    const std::size_t got = next.copy(into, size);
    next.erase(0, got);
    if (next.empty()) {
      waiting.erase(waiting.begin());
    }
    return got;
  };
  std::vector<std::string> typed = {"Hero 1\n"};
  input_buffer buffer([&](char* into, std::size_t size) -> std::size_t {
    std::swap(typed, waiting);
    const std::size_t got = from(into, size);
    std::swap(typed, waiting);
    return got;
  });
  std::istream in(&buffer);
  std::string name;
  ASSERT_TRUE(in >> name);
  EXPECT_EQ(name, "Hero");

  const struct {
    const char* label;
    std::vector<std::string> ahead;
    std::size_t expected;
  } kCases[] = {
      {"nothing typed ahead", {}, 0},
      {"two lines, each its own read", {"2\n", "3 4\n"}, 6},
      {"a line begun", {"5"}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    waiting = c.ahead;
    EXPECT_EQ(buffer.readAhead(from), c.expected);
    EXPECT_TRUE(waiting.empty());
  }
  int job = 0;
  ASSERT_TRUE(in >> job);
  EXPECT_EQ(job, 1);
  typed = {"6\n"};  // Asked for once what was read ahead is taken.
  std::vector<int> numbers;
  for (int number = 0; numbers.size() < 4 && in >> number;) {
    numbers.push_back(number);
  }
  EXPECT_EQ(numbers, (std::vector<int>{2, 3, 4, 56}));

  // More than the room of 4 KB, where the line end after 56 is still
  // unread: the rest stays where it was.
  waiting = {std::string(5000, 'a')};
  EXPECT_EQ(buffer.readAhead(from), 4095U);
  ASSERT_EQ(waiting.size(), 1U);
  EXPECT_EQ(waiting.front().size(), 5000U - 4095U);
  std::string word;
  ASSERT_TRUE(in >> word);
  EXPECT_EQ(word, std::string(4095, 'a'));  // And then the source: nothing more.
  EXPECT_FALSE(in >> word);
  waiting = {"7\n"};
  EXPECT_EQ(buffer.readAhead(from), 0U) << "read ahead after the end";
}
