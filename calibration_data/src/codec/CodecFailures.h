#pragma once
// Only MorvaneDLLError leaves the library: the codecs' entry points run their
// work through TranslateFailures, which maps an exhausted heap to 101 and any
// other failure (a property tree, conversion or container exception) to the
// code the caller names.

#include <cstdint>
#include <new>
#include <stdexcept>

#include "MorvaneDLLError.h"
#include "model/QuorraErrors.h"

namespace quorra_codec {

template <typename Work>
auto TranslateFailures(std::int32_t otherCode, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const MorvaneDLLError&) {
        throw;
    } catch (const std::bad_alloc&) {
        quorra_error::Throw(quorra_error::outOfMemory);
    } catch (const std::length_error&) {
        quorra_error::Throw(quorra_error::outOfMemory);
    } catch (...) {
        throw MorvaneDLLError{otherCode, nullptr};
    }
}

}  // namespace quorra_codec
