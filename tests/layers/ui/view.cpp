// A view that breaks every include rule of the game folders: the layering test expects the check
// to name each line below and fail.
#include <SDL.h>

#include "flow/main_view_controller.hpp"
#include "platform/engine.hpp"
#include "platform/sdl/draw_list.hpp"
#include "story/level_type.hpp"
