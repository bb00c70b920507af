#ifndef ARENA_TERMINAL_STANDARD_STREAM_H_
#define ARENA_TERMINAL_STANDARD_STREAM_H_

#include "terminal/room.h"

#include <cstdio>
#include <string_view>

// Writes text, the program's UTF-8, whole to standard output or standard
// error (stream) and flushes it: the answers that are no game (--help,
// --results) and the program's messages. Returns false when the stream
// refuses it, with errno saying why.
//
// Where the stream is the Windows console, the text is written in the
// console's UTF-16, so that a name shows whole whatever the console's code
// page (the windows room); everywhere else, and in a pipe or a file on
// Windows too, the bytes go out as they are.
bool writeStandardStream(std::FILE* stream, std::string_view text);

#endif  // ARENA_TERMINAL_STANDARD_STREAM_H_
