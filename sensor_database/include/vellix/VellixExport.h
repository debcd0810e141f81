#pragma once
// Marks Vellix's exported interface; the library is built with hidden default
// visibility.
#if defined(__GNUC__)
#define VELLIX_API __attribute__((visibility("default")))
#else
#define VELLIX_API
#endif
