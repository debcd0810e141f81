/*
 * Holds only constants and function-pointer types, with no code. The pointer types have the same
 * signatures as the C-linkage functions Visa.cpp exports, so a program that loads the library can
 * call through them. Status and attribute values cross that boundary as plain numbers.
 */
#pragma once
// The types, status values and attributes of the instrument I/O standard that
// the editor uses, and the signatures of its functions as a shared VISA
// library exports them (C linkage, 64-bit attribute states).
#include <cstdint>

using ViStatus = std::int32_t;
using ViUInt32 = std::uint32_t;
using ViSession = std::uint32_t;
using ViObject = std::uint32_t;
using ViFindList = std::uint32_t;
using ViAttr = std::uint32_t;
using ViAttrState = std::uint64_t;
using ViAccessMode = std::uint32_t;

constexpr ViUInt32 VI_NULL = 0;
constexpr ViAccessMode VI_EXCLUSIVE_LOCK = 1;
constexpr ViAccessMode VI_SHARED_LOCK = 2;
// With timeout 0, viLock checks once whether the lock is free and fails at once if it is not.
constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;
// CopyName writes at most 255 characters and a terminator, so every desc and string-attribute
// buffer handed to these functions must hold this many bytes.
constexpr ViUInt32 VI_FIND_BUFLEN = 256;

// Converts the unsigned codes to the signed status type. A code with the top bit set turns
// negative, so 0xBFFF0015 becomes -1073807339, while the 0x3FFF codes stay positive.
constexpr ViStatus VisaStatus(std::uint32_t v) { return static_cast<ViStatus>(v); }
constexpr ViStatus VI_SUCCESS = 0;
// Both read completions are positive, so a caller that tests status < 0 for failure treats a read
// that stopped at the termination character or at the count as a success.
constexpr ViStatus VI_SUCCESS_TERM_CHAR = VisaStatus(0x3FFF0005u);
constexpr ViStatus VI_SUCCESS_MAX_CNT = VisaStatus(0x3FFF0006u);
constexpr ViStatus VI_WARN_UNKNOWN_STATUS = VisaStatus(0x3FFF0085u);
constexpr ViStatus VI_WARN_EXT_FUNC_NIMPL = VisaStatus(0x3FFF00A9u);
constexpr ViStatus VI_ERROR_SYSTEM_ERROR = VisaStatus(0xBFFF0000u);
constexpr ViStatus VI_ERROR_INV_OBJECT = VisaStatus(0xBFFF000Eu);
constexpr ViStatus VI_ERROR_RSRC_LOCKED = VisaStatus(0xBFFF000Fu);
constexpr ViStatus VI_ERROR_INV_EXPR = VisaStatus(0xBFFF0010u);
constexpr ViStatus VI_ERROR_RSRC_NFOUND = VisaStatus(0xBFFF0011u);
constexpr ViStatus VI_ERROR_INV_RSRC_NAME = VisaStatus(0xBFFF0012u);
constexpr ViStatus VI_ERROR_TMO = VisaStatus(0xBFFF0015u);
constexpr ViStatus VI_ERROR_NSUP_ATTR = VisaStatus(0xBFFF001Du);
constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = VisaStatus(0xBFFF001Eu);
constexpr ViStatus VI_ERROR_INV_LOCK_TYPE = VisaStatus(0xBFFF0020u);
constexpr ViStatus VI_ERROR_ALLOC = VisaStatus(0xBFFF003Cu);
constexpr ViStatus VI_ERROR_IO = VisaStatus(0xBFFF003Eu);
constexpr ViStatus VI_ERROR_INV_FMT = VisaStatus(0xBFFF003Fu);
constexpr ViStatus VI_ERROR_NSUP_OPER = VisaStatus(0xBFFF0067u);
constexpr ViStatus VI_ERROR_SESN_NLOCKED = VisaStatus(0xBFFF009Cu);
constexpr ViStatus VI_ERROR_CONN_LOST = VisaStatus(0xBFFF00A6u);

// Read and written as a ViUInt32 count of milliseconds; viSetAttribute rejects any value above
// 0xFFFFFFFF.
constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001Au;
constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018u;     // a read's termination character (ViUInt8, default '\n')
constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038u;  // a read ends on it (ViBoolean, default off)
// These three are answered only for USB sessions; a TCPIP session gets VI_ERROR_NSUP_ATTR.
constexpr ViAttr VI_ATTR_MANF_NAME = 0xBFFF0072u;
constexpr ViAttr VI_ATTR_MODEL_NAME = 0xBFFF0077u;
constexpr ViAttr VI_ATTR_USB_SERIAL_NUM = 0xBFFF01A0u;
constexpr ViAttr VI_ATTR_RSRC_NAME = 0xBFFF0002u;

extern "C" {
using ViOpenDefaultRMFn = ViStatus (*)(ViSession* vi);
using ViFindRsrcFn = ViStatus (*)(ViSession sesn, const char* expr, ViFindList* vi, ViUInt32* retCnt,
                                  char* desc);
using ViFindNextFn = ViStatus (*)(ViFindList vi, char* desc);
using ViOpenFn = ViStatus (*)(ViSession sesn, const char* name, ViAccessMode mode, ViUInt32 timeout,
                              ViSession* vi);
using ViCloseFn = ViStatus (*)(ViObject vi);
using ViGetAttributeFn = ViStatus (*)(ViObject vi, ViAttr attr, void* attrState);
using ViSetAttributeFn = ViStatus (*)(ViObject vi, ViAttr attr, ViAttrState attrState);
using ViLockFn = ViStatus (*)(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, const char* requestedKey,
                              char* accessKey);
using ViUnlockFn = ViStatus (*)(ViSession vi);
using ViReadFn = ViStatus (*)(ViSession vi, unsigned char* buf, ViUInt32 cnt, ViUInt32* retCnt);
using ViWriteFn = ViStatus (*)(ViSession vi, const unsigned char* buf, ViUInt32 cnt, ViUInt32* retCnt);
using ViStatusDescFn = ViStatus (*)(ViObject vi, ViStatus status, char* desc);
using ViClearFn = ViStatus (*)(ViSession vi);
}
