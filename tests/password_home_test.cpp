#include "results/posix/password_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#if defined(__GLIBC__)

namespace {

// A password file holding text, read from a temporary file as from
// /etc/passwd.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> passwordFile(const std::string& text) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
  if (file) {
    std::fputs(text.c_str(), file.get());
  }
  return file;
}

}  // namespace

// Each row: a password file, the user asked for, and the home found, or
// nothing with the reason. The file is read from its start whatever was
// read of it before, lines that are no entry are passed over, and an entry
// longer than the first room (16 KiB) is read whole, the asked one or one
// before it.
TEST(password_home_test, TheHomeOfTheUserIsFoundInThePasswordFile) {
  const std::string root = "root:x:0:0:root:/root:/bin/sh\n";
  const std::string player = "player:x:1000:1000:The Player:/home/player:/bin/bash\n";
  const std::string longName(40000, 'n');
  const std::string noEntry = "the password database has no entry for this user";
  const struct {
    const char* name;
    std::string file;
    uid_t uid;
    std::optional<std::string> home;
    std::string why;
  } kCases[] = {
      {"the first entry", root + player, 0, "/root", ""},
      {"a later entry", root + player, 1000, "/home/player", ""},
      {"an entry one uid away", root + player, 1001, std::nullopt, noEntry},
      {"an empty file", "", 1000, std::nullopt, noEntry},
      {"a last entry without its line end", root + "player:x:1000:1000::/home/p:/bin/sh", 1000,
       "/home/p", ""},
      {"lines that are no entry before it", "garbage\n\n::::\n" + root + player, 1000,
       "/home/player", ""},
      {"an empty home", "player:x:1000:1000:::/bin/sh\n", 1000, "", ""},
      {"compat lines before it", "+\n-evil::::::\n+player::::::\n+@admins:x:0:0::/wrong:\n" + root,
       0, "/root", ""},
      {"compat lines alone", "+\n+@admins:x:0:0::/wrong:\n", 0, std::nullopt, noEntry},
      {"a long entry asked for", "player:x:1000:1000:" + longName + ":/home/long:/bin/sh\n", 1000,
       "/home/long", ""},
      {"a long entry before the one asked for",
       "other:x:7:7:" + longName + ":/home/o:/bin/sh\n" + player, 1000, "/home/player", ""},
      {"the highest uid", "nobody:x:4294967294:65534::/nonexistent:/bin/false\n", 4294967294U,
       "/nonexistent", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto file = passwordFile(c.file);
    ASSERT_TRUE(file);
    for (int time = 0; time < 2; ++time) {  // The second time from the file's end.
      std::string why;
      EXPECT_EQ(homeInPasswordFile(file.get(), c.uid, why), c.home) << "read " << time + 1;
      EXPECT_EQ(why, c.why);
    }
  }
}

#endif
