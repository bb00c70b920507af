#ifndef ARENA_RESULTS_WEB_WEB_RESULTS_FILE_H_
#define ARENA_RESULTS_WEB_WEB_RESULTS_FILE_H_

#include "results/web/room.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "results/results_file.h"

// The page's kept games, in the browser's storage for the page
// (localStorage), one key a game, which the page reads as the lines of one
// results file (web/page-games.js). A storage that is full or turned off keeps nothing:
// the page shows a notice, and the game goes on as ever.
class web_results_file : public results_file {
 public:
  const std::string& where() const override { return where_; }
  std::optional<std::string> append(std::string_view line) override;
  read_status read(const std::function<void(std::string_view)>& take, std::string& why) override;

 private:
  const std::string where_ = "the page's storage";
};

#endif  // ARENA_RESULTS_WEB_WEB_RESULTS_FILE_H_
