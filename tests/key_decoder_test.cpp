#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// How many bytes of keys the decoder takes as its first key.
std::size_t firstKeyLength(const std::string& bytes) {
  key_decoder key;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (key.take(static_cast<unsigned char>(bytes[i]))) {
      return i + 1;
    }
  }
  return 0;  // Not whole yet.
}

}  // namespace

TEST(key_decoder_test, TakesOneWholeKeyAndNoMore) {
  const struct {
    const char* label;
    std::string bytes;  // A key, then the next answer's bytes.
    std::size_t key;    // The bytes of the first key; 0 when it is not whole yet.
  } kCases[] = {
      {"a letter", "x1", 1},
      {"a digit", "10", 1},
      {"Esc alone is not whole until nothing follows", "\x1b", 0},
      {"up arrow", "\x1b[A0", 3},
      {"F5, final ~", "\x1b[15~0", 5},
      {"final @, the lowest", "\x1b[2@0", 4},
      {"a parameter byte is no final", "\x1b[1;5A0", 6},
      {"F1, ESC O", "\x1bOP0", 3},
      {"Alt and a key", "\x1bx0", 2},
      {"a sequence stops at 16 bytes", "\x1b[" + std::string(20, '1'), 18},
      {"16 bytes with a final at the 16th", "\x1b[" + std::string(15, '1') + "~0", 18},
      {"two-byte character",
       "\xc3\xa9"
       "0",
       2},
      {"three-byte character",
       "\xe2\x82\xac"
       "0",
       3},
      {"four-byte character",
       "\xf0\x9f\x97\xa1"
       "0",
       4},
      {"a stray continuation byte",
       "\x80"
       "0",
       1},
      {"a cut character", "\xe2\x82", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(firstKeyLength(c.bytes), c.key);
  }
}

TEST(key_decoder_test, StartsAfreshAfterEachKey) {
  key_decoder key;
  EXPECT_FALSE(key.take(0x1b));
  EXPECT_FALSE(key.take('['));
  EXPECT_TRUE(key.take('A'));
  EXPECT_TRUE(key.take('['));  // A key of its own, not the rest of a sequence.
  EXPECT_FALSE(key.take(0xc3));
  EXPECT_TRUE(key.take(0xa9));
  EXPECT_TRUE(key.take('x'));
}
