#ifndef ARENA_GAME_ROLE_KIND_H_
#define ARENA_GAME_ROLE_KIND_H_

#include "game/room.h"

#include <cstdint>

// A fighter's job. Only sw is ever created; the others exist for the screen.
enum class RoleKind : std::int32_t { sw = 0, ar = 1, mg = 2 };

#endif  // ARENA_GAME_ROLE_KIND_H_
