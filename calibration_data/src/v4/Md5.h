#pragma once
// MD5 digest (RFC 1321) of a byte string, the integrity check of the
// version 4.0 archive's entry lists.

#include <cstddef>
#include <string>

namespace quorra_v4 {

// 32 lower-case hexadecimal digits, two per digest byte, in digest order.
std::string Md5Hex(const char* data, std::size_t size);
inline std::string Md5Hex(const std::string& bytes) { return Md5Hex(bytes.data(), bytes.size()); }

}  // namespace quorra_v4
