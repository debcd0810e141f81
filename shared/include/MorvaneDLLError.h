#pragma once
// The one error record that the suite's libraries throw by value and their
// callers catch by reference. Its type information has default visibility so
// that a catch in one shared object matches a throw in another.

#include <cstdint>

#if defined(__GNUC__)
#define MORVANE_VISIBLE __attribute__((visibility("default")))
#else
#define MORVANE_VISIBLE
#endif

struct MORVANE_VISIBLE MorvaneDLLError {
    std::int32_t code;  // error code of the suite's shared code family
    const char* text;   // null, or the caller's own file-path argument (not owned)
};
