/*
 * Checks how readNumber and readWord split typed input into answers. A table row pairs a text with
 * the results of successive calls on one stream, ending in std::nullopt once the input runs out. A
 * word that gives no int yields kNoChoice, which keeps a bad answer distinct from the end.
 */
#include "game/answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

TEST(answers_test, EachWordIsOneAnswer) {
  const struct {
    const char* typed;
    // A number ends at the first character that cannot belong to it: "12abc" gives 12, then the
    // next call meets "abc" and gives kNoChoice.
    std::vector<std::optional<int>> answers;
  } kCases[] = {
      {"1\n", {1, std::nullopt}},
      {"1", {1, std::nullopt}},  // A number right at the end still counts.
      {"  -7\n", {-7, std::nullopt}},
      {"abc 2", {kNoChoice, 2, std::nullopt}},
      {"12abc\n", {12, kNoChoice, std::nullopt}},
      {"99999999999 -99999999999 3", {kNoChoice, kNoChoice, 3, std::nullopt}},
      {"- +", {kNoChoice, kNoChoice, std::nullopt}},
      {"99999999999", {kNoChoice, std::nullopt}},
      {"", {std::nullopt, std::nullopt}},
      {" \n\t ", {std::nullopt}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    std::istringstream in(c.typed);
    for (const std::optional<int>& expected : c.answers) {
      EXPECT_EQ(readNumber(in), expected);
    }
  }
}

TEST(answers_test, LeavesTheRestOfTheLineForTheNextRead) {
  std::istringstream in("4 Bob\n");
  EXPECT_EQ(readNumber(in), 4);
  std::string word;
  in >> word;
  EXPECT_EQ(word, "Bob");
}

TEST(answers_test, AWordIsKeptUpToTheLimitAndTheRestOfItIsDropped) {
  const std::string longest(kWordLimit, 'a');
  const struct {
    std::string typed;
    // A zero byte counts as a character of a word, not as a blank or an end: 1000 of them are cut
    // to kWordLimit.
    std::vector<std::optional<std::string>> words;
  } kCases[] = {
      {"Hero 1\n", {"Hero", "1", std::nullopt}},
      {"  Zo\xc3\xab\t", {"Zo\xc3\xab", std::nullopt}},
      {longest + " 1", {longest, "1", std::nullopt}},
      {longest + "bbbb 1", {longest, "1", std::nullopt}},
      {longest + std::string(100000, 'b'), {longest, std::nullopt}},
      {std::string(1000, '\0') + "\n2", {std::string(kWordLimit, '\0'), "2", std::nullopt}},
      {" \n", {std::nullopt}},
  };
  for (const auto& c : kCases) {
    // Shortened because one row is over 100000 characters long.
    SCOPED_TRACE(c.typed.substr(0, 20));
    std::istringstream in(c.typed);
    for (const std::optional<std::string>& expected : c.words) {
      EXPECT_EQ(readWord(in), expected);
    }
  }
}
