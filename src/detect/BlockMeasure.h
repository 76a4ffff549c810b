#pragma once
#include <cstdint>

namespace platform {
class Canvas;
}

namespace detect {

// Copies a block into a reference patch, one pixel at a time in block order.
void copyBlockToPatch(platform::Canvas& canvas, int32_t x0, int32_t y0, int32_t patchLeft);

} // namespace detect
