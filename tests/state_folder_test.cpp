/*
 * Checks where the player's results are kept, first as a bare choice of folder and then through
 * the real file. The table test feeds stateFolder a made-up environment and password database
 * through two callbacks, so its outcome does not depend on the machine. Each row is asked twice:
 * once for the folder, the reason and the number of look-ups, once for the home the folder lies
 * below. The last test changes this process's own HOME and XDG_STATE_HOME, and saved_setting puts
 * both back when the test returns.
 */
#include "results/posix/state_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "results/results_place.h"

// Each row: the environment (a name missing from it is not set), what the
// password database gives, and the folder found, or why there is none.
TEST(state_folder_test, OnlyAnAbsoluteFolderIsEverThePlayersPlace) {
  // The row with a relative XDG_STATE_HOME expects the same opening as the rows with nothing set;
  // only the ending tells a missing entry from an entry whose home is unusable.
  const std::string none = "neither XDG_STATE_HOME nor HOME names an absolute folder, and ";
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    std::optional<std::string> passwordHome;  // Nothing: no entry, with the reason below.
    std::optional<std::string> folder;
    std::string why;
  } kCases[] = {
      {"XDG_STATE_HOME", {{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/p", "/s", ""},
      {"HOME", {{"HOME", "/h"}}, "/p", "/h/.local/state", ""},
      {"a relative XDG_STATE_HOME",
       {{"XDG_STATE_HOME", "s"}, {"HOME", "/h"}},
       "/p",
       "/h/.local/state",
       ""},
      {"an empty XDG_STATE_HOME",
       {{"XDG_STATE_HOME", ""}, {"HOME", "/h"}},
       "/p",
       "/h/.local/state",
       ""},
      {"a relative HOME", {{"HOME", "h"}}, "/p", "/p/.local/state", ""},
      {"a HOME of a dot", {{"HOME", "./h"}}, "/p", "/p/.local/state", ""},
      {"an empty HOME", {{"HOME", ""}}, "/p", "/p/.local/state", ""},
      {"no HOME", {}, "/p", "/p/.local/state", ""},
      {"no HOME and no entry",
       {},
       std::nullopt,
       std::nullopt,
       none + "the password database has no entry for this user"},
      {"no HOME and a relative home",
       {},
       "p",
       std::nullopt,
       none + "the password database names no absolute home folder for this user"},
      {"no HOME and an empty home",
       {{"XDG_STATE_HOME", "s"}},
       "",
       std::nullopt,
       none + "the password database names no absolute home folder for this user"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    int lookUps = 0;
    const player_settings settings{[&c](const char* name) -> const char* {
                                     const auto found = c.environment.find(name);
                                     // As with getenv, nullptr means not set, which keeps an empty
                                     // value distinct. The pointer leads into the row's own map,
                                     // which outlives both calls of stateFolder.
                                     return found == c.environment.end() ? nullptr
                                                                         : found->second.c_str();
                                   },
                                   [&c, &lookUps](std::string& why) {
                                     ++lookUps;
                                     // Only a missing entry gets its reason here. An empty or
                                     // relative home is returned without one, so the reason those
                                     // rows expect has to come from stateFolder.
                                     if (!c.passwordHome) {
                                       why = "the password database has no entry for this user";
                                     }
                                     return c.passwordHome;
                                   }};
    std::string why;
    EXPECT_EQ(stateFolder(settings, why), c.folder);
    EXPECT_EQ(why, c.why);
    // An empty value fails starts_with just as a relative one does, so "", "h" and "./h" all count
    // as naming no folder.
    const bool homeIsAbsolute =
        c.environment.contains("HOME") && c.environment.at("HOME").starts_with('/');
    const bool stateIsAbsolute = c.environment.contains("XDG_STATE_HOME") &&
                                 c.environment.at("XDG_STATE_HOME").starts_with('/');
    // This has to come before the second stateFolder call, which uses the same callback and could
    // raise the count again.
    EXPECT_EQ(lookUps, homeIsAbsolute || stateIsAbsolute ? 0 : 1)
        << "the password database is asked only when no variable names a folder";
    // The home that the folder lies below, which must be there and is never
    // made: none for XDG_STATE_HOME's, which may be made.
    std::string home = "unset";
    stateFolder(settings, why, &home);
    const std::string below = "/.local/state";
    // Taking the 13 characters of "/.local/state" off "/h/.local/state" leaves "/h". Where no home
    // is reported, the marker "unset" must come through untouched. The missing folder is tested
    // first because the last branch reads c.folder.
    EXPECT_EQ(home, !c.folder         ? "unset"
                    : stateIsAbsolute ? "unset"
                                      : c.folder->substr(0, c.folder->size() - below.size()));
  }
}

namespace {

// An environment variable as it was, put back at the end of the scope.
class saved_setting {
 public:
  explicit saved_setting(const char* name) : name_(name) {
    const char* const value = std::getenv(name);
    // The text is copied because a later setenv or unsetenv may change what getenv's pointer leads
    // to. An empty optional means the variable was not set, which is not the same as set to
    // nothing.
    if (value != nullptr) {
      value_ = value;
    }
  }
  ~saved_setting() {
    if (value_) {
      setenv(name_, value_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  saved_setting(const saved_setting&) = delete;
  saved_setting& operator=(const saved_setting&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> value_;
};

}  // namespace

// The program's own settings: with no HOME, the player's file is in the home
// that the password database gives (opening it writes nothing).
TEST(state_folder_test, WithNoHomeThePasswordDatabasesHomeKeepsTheGames) {
  const passwd* const entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
    GTEST_SKIP() << "the password database names no absolute home for this user";
  }
  // Copied, since a later look-up in the password database may overwrite the entry that getpwuid
  // returned.
  const std::string home = entry->pw_dir;
  // Both variables are saved before the loop first changes them. A failing ASSERT_NE returns from
  // the test, and the destructors still run.
  const saved_setting savedHome("HOME");
  const saved_setting savedState("XDG_STATE_HOME");
  // The cast gives both elements one type; a bare nullptr beside a string literal would leave the
  // list's type undeducible.
  for (const char* const homeSetting : {static_cast<const char*>(nullptr), "relative/home"}) {
    SCOPED_TRACE(homeSetting == nullptr ? "no HOME" : homeSetting);
    unsetenv("XDG_STATE_HOME");
    if (homeSetting == nullptr) {
      unsetenv("HOME");
    } else {
      setenv("HOME", homeSetting, 1);
    }
    std::string why;
    const std::unique_ptr<results_file> file = openResultsFile(std::nullopt, why);
    ASSERT_NE(file, nullptr) << why;
    EXPECT_EQ(file->where(), home + "/.local/state/arena/results");
  }
}
