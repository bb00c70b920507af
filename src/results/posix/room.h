// The room of the POSIX results file (src/results/posix/): every header of the room
// includes this first. Only the room's own library and the targets that link
// it define ARENA_ROOM_RESULTS_POSIX (cmake/rooms.cmake), so a file of a room
// that may not use this one stops here, however its include is spelled.
#ifndef ARENA_ROOM_RESULTS_POSIX
#error "src/results/posix/ is a room that this file's room may not use (CONTRIBUTING.md, the map)"
#endif
