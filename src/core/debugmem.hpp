// Internal interface of the debugging allocator.
#pragma once

#include <cstddef>

namespace ostrel::detail {

// Test hook: the allocator beneath the debugging allocator's blocks (the
// platform's malloc, realloc and free by default).  A NULL record, or a
// NULL field, restores the platform function.
struct DebugPlatform {
    void *(*malloc)(size_t size);
    void *(*realloc)(void *mem, size_t size);
    void (*free)(void *mem);
};
void setDebugPlatform(const DebugPlatform *platform);

// The number of bytes placed before every client area.
size_t debugHeaderSize();

}  // namespace ostrel::detail
