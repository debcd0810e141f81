#pragma once
// Marks the classes and functions that form Quorra's exported interface; the
// library is built with hidden default visibility.
#if defined(__GNUC__)
#define QUORRA_API __attribute__((visibility("default")))
#else
#define QUORRA_API
#endif
