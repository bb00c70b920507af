// The room of the POSIX system's calls (src/system/posix/): every header of the room
// includes this first. Only the room's own library and the targets that link
// it define ARENA_ROOM_SYSTEM_POSIX (cmake/rooms.cmake), so a file of a room
// that may not use this one stops here, however its include is spelled.
#ifndef ARENA_ROOM_SYSTEM_POSIX
#error "src/system/posix/ is a room that this file's room may not use (CONTRIBUTING.md, the map)"
#endif
