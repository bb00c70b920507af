#include "results/results_place.h"

#include "results/web/web_results_file.h"

// The page has one place for its games, whatever it is asked.
std::unique_ptr<results_file> openResultsFile(const std::optional<std::string>& /*named*/,
                                              std::string& /*why*/) {
  return std::make_unique<web_results_file>();
}
