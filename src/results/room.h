// The room of the hall of fame (src/results/): every header of the room
// includes this first. Only the room's own library and the targets that link
// it define ARENA_ROOM_RESULTS (cmake/rooms.cmake), so a file of a room
// that may not use this one stops here, however its include is spelled.
#ifndef ARENA_ROOM_RESULTS
#error "src/results/ is a room that this file's room may not use (CONTRIBUTING.md, the map)"
#endif
