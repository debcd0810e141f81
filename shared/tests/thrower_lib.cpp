/*
 * Throws the error record from inside a shared library, exported by default visibility.
 */
#include "MorvaneDLLError.h"

__attribute__((visibility("default"))) void ThrowFromLibrary(int code, const char* text) {
    throw MorvaneDLLError{code, text};
}
