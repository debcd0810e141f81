#pragma once
// Ostrel, the sensor-control library: device list, sensor sessions, SCPI
// commands with their results, binary block sends, the sensor's error code
// and vendor requests, over the USB layer (libusb or the simulated sensor).
// Every function returns a status, 0 for success; ZulGetErrorText names it.
// Every call that waits for the sensor is bounded by the time-out it is given.
#include <cstdint>

using ZulStatus = std::int32_t;
using ZulHandle = std::int32_t;

namespace ostrel {
constexpr ZulStatus kSuccess = 0;
constexpr ZulStatus kDriverNotOpen = static_cast<ZulStatus>(0xE8000001u);
constexpr ZulStatus kInvalidHandle = static_cast<ZulStatus>(0xE8000002u);
constexpr ZulStatus kDeviceNotFound = static_cast<ZulStatus>(0xE8000003u);
constexpr ZulStatus kTimeout = static_cast<ZulStatus>(0xE8000004u);
constexpr ZulStatus kNoResult = static_cast<ZulStatus>(0xE8000005u);
constexpr ZulStatus kWrongResultKind = static_cast<ZulStatus>(0xE8000006u);
constexpr ZulStatus kBufferTooSmall = static_cast<ZulStatus>(0xE8000007u);
constexpr ZulStatus kInvalidParameter = static_cast<ZulStatus>(0xE8000008u);
constexpr ZulStatus kListNotLocked = static_cast<ZulStatus>(0xE8000009u);
// Sensor error codes (ZulGetError) are 0xD0000000 plus the sensor's error number.
constexpr ZulStatus kSensorErrorBase = static_cast<ZulStatus>(0xD0000000u);
constexpr ZulStatus kSensorFormatError = static_cast<ZulStatus>(0xD0000001u);  // the command is known
constexpr ZulStatus kSensorUnknownCommand = static_cast<ZulStatus>(0xD0000089u);
// Result kinds of ZulGetData.
constexpr std::int32_t kBinaryResult = 0;
constexpr std::int32_t kStringResult = 10;
}  // namespace ostrel

ZulStatus ZulOpenDriver();
ZulStatus ZulCloseDriver();
// Null buffer and size 0: the length of the text including its zero byte.
// Otherwise the text, cut to the buffer, zero-terminated; the length again.
std::int32_t ZulGetErrorText(ZulStatus status, char* buffer, std::int32_t size);

ZulStatus ZulLockDeviceList();
ZulStatus ZulGetDeviceListLength(std::int32_t* count);
// Buffers of 640, 128 and 128 bytes; flag 0 marks a device that cannot be
// used (e.g. one in its boot loader).
ZulStatus ZulGetDeviceInfo(std::int32_t index, char* descriptor, char* type, char* serial,
                           std::int32_t* flag);
ZulStatus ZulCommitDeviceList();

ZulStatus ZulOpenSensor(const char* descriptor, ZulHandle* handle);
ZulStatus ZulCloseSensor(ZulHandle handle);
ZulStatus ZulEmptyAllBuffers(ZulHandle handle);
// Sends the command line and waits, at most `timeoutMs`, for the sensor's
// answer to each command in it; results are kept for ZulGetData.
ZulStatus ZulSendCommand(ZulHandle handle, const char* command, std::int32_t timeoutMs);
// "<command> #<d><length><data>" and the sensor's answer.
ZulStatus ZulSendBinaryBlock(ZulHandle handle, const char* command, const void* data, std::int32_t length,
                             std::int32_t timeoutMs);
// The sensor's error code after the last command, 0 when none.
ZulStatus ZulGetError(ZulHandle handle, std::int32_t* code);
ZulStatus ZulEmptyErrorQueue(ZulHandle handle);
ZulStatus ZulDataAvailable(ZulHandle handle, std::int32_t* flag);
ZulStatus ZulGetData(ZulHandle handle, std::int32_t* kind, std::int32_t* first, std::int32_t* second);
ZulStatus ZulDiscardResult(ZulHandle handle);
ZulStatus ZulGetBinaryResultLength(ZulHandle handle, std::int32_t* length);
ZulStatus ZulGetBinaryResult(ZulHandle handle, void* buffer, std::int32_t size, std::int32_t* count);
// Null buffer and size 0: the length of the string including its zero byte
// (0 when no string result waits). Otherwise a status, and the text.
std::int32_t ZulGetStringResult(ZulHandle handle, char* buffer, std::int32_t size);
ZulStatus ZulSendVendorOutRequest(ZulHandle handle, std::int32_t request, std::int32_t index,
                                  std::int32_t value);
