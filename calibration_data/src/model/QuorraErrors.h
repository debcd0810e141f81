#pragma once
// The error codes the library throws as MorvaneDLLError, and the helpers that
// throw them. The text is null except on file operations, where it is the
// caller's own path.

#include <cstdint>
#include <new>
#include <stdexcept>

#include "MorvaneDLLError.h"

namespace quorra_error {

enum Code : std::int32_t {
    fileRead = 1,
    fileWrite = 2,
    outOfMemory = 101,
    indexOutOfRange = 105,
    xmlExchange = 107,
    frequenciesNotIncreasing = 109,
    temperaturesNotIncreasing = 110,
    levelsNotIncreasing = 111,
    propertyNotFound = 113,
    propertySetFailed = 114,
    illegalPropertyName = 115,
    bufferNotParsable = 201,
    bufferTooSmall = 202,
    bufferInvalid = 203,
    wrongSignature = 204,
    unsupportedVersion = 205,
    unsupportedRevision = 206,
    inconsistentLength = 207,
    checksumFailed = 208,
    noAbsolutePoint = 209,
    noReflectionPoint = 210,
    sParaDeviceWithoutPoint = 211,
    fixedPointConversion = 213,
    incompatibleWithVersion = 214,
    floatConversion = 215,
};

[[noreturn]] inline void Throw(Code code, const char* text = nullptr) { throw MorvaneDLLError{code, text}; }

// Runs an operation that allocates; an exhausted heap becomes code 101.
template <typename Operation>
auto ReportingHeapExhaustion(Operation&& operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        Throw(outOfMemory);
    } catch (const std::length_error&) {
        Throw(outOfMemory);
    }
}

}  // namespace quorra_error
