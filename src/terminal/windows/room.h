// The room of the Windows console (src/terminal/windows/): every header of the room
// includes this first. Only the room's own library and the targets that link
// it define ARENA_ROOM_TERMINAL_WINDOWS (cmake/rooms.cmake), so a file of a room
// that may not use this one stops here, however its include is spelled.
#ifndef ARENA_ROOM_TERMINAL_WINDOWS
#error \
    "src/terminal/windows/ is a room that this file's room may not use (CONTRIBUTING.md, the map)"
#endif
