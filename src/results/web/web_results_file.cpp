#include "results/web/web_results_file.h"

#include <emscripten.h>

#include <vector>

namespace {

// The page's side, in web/page-games.js: 0 when the line is kept, 1 when the
// storage is full, 2 when the browser keeps no storage for the page. The
// page may wait before it writes (its tests hold two tabs' writes there), so
// the keep is an await, as a read is.
// NOLINTBEGIN: Emscripten's JavaScript bridges.
EM_ASYNC_JS(int, pageKeepLine, (const char* line, int size),
            { return Module.arenaResults.keep(HEAPU8.slice(line, line + size)); });
EM_JS(int, pageKeptSize, (), { return Module.arenaResults.bytes().length; });
EM_JS(void, pageKeptCopy, (char* into, int size),
      { HEAPU8.set(Module.arenaResults.bytes().subarray(0, size), into); });
// NOLINTEND

}  // namespace

std::optional<std::string> web_results_file::append(std::string_view line) {
  switch (pageKeepLine(line.data(), static_cast<int>(line.size()))) {
    case 0: return std::nullopt;
    case 1: return "the page's storage is full";
    default: return "the browser keeps no storage for the page";
  }
}

results_file::read_status web_results_file::read(const std::function<void(std::string_view)>& take,
                                                 std::string& /*why*/) {
  const int size = pageKeptSize();
  if (size == 0) {
    return read_status::missing;
  }
  std::vector<char> bytes(static_cast<std::size_t>(size));
  pageKeptCopy(bytes.data(), size);
  take(std::string_view(bytes.data(), bytes.size()));
  return read_status::read;
}
