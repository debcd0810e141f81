/*
 * Computes the MD5 digest of a byte string in one pass. Md5Hex feeds each whole 64-byte block of
 * the input to an Md5 object, then builds a padded tail of one or two blocks and reads the state
 * out as hex. The Md5 object holds only its four state words, which Block folds each block into in
 * order. Nothing finishes the digest but the caller's padding, so Hex must come after the last
 * block.
 */
#include "v4/Md5.h"

#include <cstdint>
#include <cstring>

namespace quorra_v4 {

namespace {

// Every shift passed in lies between 4 and 23, so 32 - n stays below 32 and neither shift is
// undefined.
std::uint32_t RotateLeft(std::uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// Builds the word from bytes, low byte first, so the result is the same on any host byte order.
std::uint32_t LoadLittleEndian(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The four auxiliary functions of RFC 1321 in forms with the same values
// and the fewest operations behind x, the word that the step before has
// just computed (G's two terms share no bit, so their sum is their OR).
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) + (y & ~z); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ (y ^ z); }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// One step: a = b + ((a + fn(b, c, d) + word + constant) <<< shift), the
// sum of what is known early taken first.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word,
                 std::uint32_t constant, unsigned shift) {
    // Callers rotate which of their four words is passed as a, so each step overwrites the word
    // last written four steps before.
    a = b + RotateLeft((a + word + constant) + Fn(b, c, d), shift);
}

class Md5 {
public:
    // The 64 steps written out (constants and shifts of RFC 1321), so that
    // the compiler keeps the state in registers.
    void Block(const unsigned char* block) {
        std::uint32_t m[16];
        // The 16 message words of this block; block must point to at least 64 readable bytes.
        for (int i = 0; i < 16; ++i) m[i] = LoadLittleEndian(block + 4 * i);
        std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

        // Round one takes the message words in order 0 to 15, and each later round has its own
        // fixed order, while the written word cycles a, d, c, b.
        Step<F>(a, b, c, d, m[0], 0xd76aa478, 7);
        Step<F>(d, a, b, c, m[1], 0xe8c7b756, 12);
        Step<F>(c, d, a, b, m[2], 0x242070db, 17);
        Step<F>(b, c, d, a, m[3], 0xc1bdceee, 22);
        Step<F>(a, b, c, d, m[4], 0xf57c0faf, 7);
        Step<F>(d, a, b, c, m[5], 0x4787c62a, 12);
        Step<F>(c, d, a, b, m[6], 0xa8304613, 17);
        Step<F>(b, c, d, a, m[7], 0xfd469501, 22);
        Step<F>(a, b, c, d, m[8], 0x698098d8, 7);
        Step<F>(d, a, b, c, m[9], 0x8b44f7af, 12);
        Step<F>(c, d, a, b, m[10], 0xffff5bb1, 17);
        Step<F>(b, c, d, a, m[11], 0x895cd7be, 22);
        Step<F>(a, b, c, d, m[12], 0x6b901122, 7);
        Step<F>(d, a, b, c, m[13], 0xfd987193, 12);
        Step<F>(c, d, a, b, m[14], 0xa679438e, 17);
        Step<F>(b, c, d, a, m[15], 0x49b40821, 22);

        Step<G>(a, b, c, d, m[1], 0xf61e2562, 5);
        Step<G>(d, a, b, c, m[6], 0xc040b340, 9);
        Step<G>(c, d, a, b, m[11], 0x265e5a51, 14);
        Step<G>(b, c, d, a, m[0], 0xe9b6c7aa, 20);
        Step<G>(a, b, c, d, m[5], 0xd62f105d, 5);
        Step<G>(d, a, b, c, m[10], 0x02441453, 9);
        Step<G>(c, d, a, b, m[15], 0xd8a1e681, 14);
        Step<G>(b, c, d, a, m[4], 0xe7d3fbc8, 20);
        Step<G>(a, b, c, d, m[9], 0x21e1cde6, 5);
        Step<G>(d, a, b, c, m[14], 0xc33707d6, 9);
        Step<G>(c, d, a, b, m[3], 0xf4d50d87, 14);
        Step<G>(b, c, d, a, m[8], 0x455a14ed, 20);
        Step<G>(a, b, c, d, m[13], 0xa9e3e905, 5);
        Step<G>(d, a, b, c, m[2], 0xfcefa3f8, 9);
        Step<G>(c, d, a, b, m[7], 0x676f02d9, 14);
        Step<G>(b, c, d, a, m[12], 0x8d2a4c8a, 20);

        Step<H>(a, b, c, d, m[5], 0xfffa3942, 4);
        Step<H>(d, a, b, c, m[8], 0x8771f681, 11);
        Step<H>(c, d, a, b, m[11], 0x6d9d6122, 16);
        Step<H>(b, c, d, a, m[14], 0xfde5380c, 23);
        Step<H>(a, b, c, d, m[1], 0xa4beea44, 4);
        Step<H>(d, a, b, c, m[4], 0x4bdecfa9, 11);
        Step<H>(c, d, a, b, m[7], 0xf6bb4b60, 16);
        Step<H>(b, c, d, a, m[10], 0xbebfbc70, 23);
        Step<H>(a, b, c, d, m[13], 0x289b7ec6, 4);
        Step<H>(d, a, b, c, m[0], 0xeaa127fa, 11);
        Step<H>(c, d, a, b, m[3], 0xd4ef3085, 16);
        Step<H>(b, c, d, a, m[6], 0x04881d05, 23);
        Step<H>(a, b, c, d, m[9], 0xd9d4d039, 4);
        Step<H>(d, a, b, c, m[12], 0xe6db99e5, 11);
        Step<H>(c, d, a, b, m[15], 0x1fa27cf8, 16);
        Step<H>(b, c, d, a, m[2], 0xc4ac5665, 23);

        Step<I>(a, b, c, d, m[0], 0xf4292244, 6);
        Step<I>(d, a, b, c, m[7], 0x432aff97, 10);
        Step<I>(c, d, a, b, m[14], 0xab9423a7, 15);
        Step<I>(b, c, d, a, m[5], 0xfc93a039, 21);
        Step<I>(a, b, c, d, m[12], 0x655b59c3, 6);
        Step<I>(d, a, b, c, m[3], 0x8f0ccc92, 10);
        Step<I>(c, d, a, b, m[10], 0xffeff47d, 15);
        Step<I>(b, c, d, a, m[1], 0x85845dd1, 21);
        Step<I>(a, b, c, d, m[8], 0x6fa87e4f, 6);
        Step<I>(d, a, b, c, m[15], 0xfe2ce6e0, 10);
        Step<I>(c, d, a, b, m[6], 0xa3014314, 15);
        Step<I>(b, c, d, a, m[13], 0x4e0811a1, 21);
        Step<I>(a, b, c, d, m[4], 0xf7537e82, 6);
        Step<I>(d, a, b, c, m[11], 0xbd3af235, 10);
        Step<I>(c, d, a, b, m[2], 0x2ad7d2bb, 15);
        Step<I>(b, c, d, a, m[9], 0xeb86d391, 21);

        // Adding the working words to the saved state, instead of replacing it, chains this block
        // onto every block before it.
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
    }

    // Each state word is written low byte first, two digits per byte, giving 32 characters; a word
    // 0x01020304 becomes 04030201.
    std::string Hex() const {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        out.reserve(32);
        for (std::uint32_t word : m_state)
            for (int byte = 0; byte < 4; ++byte) {
                const unsigned value = (word >> (8 * byte)) & 0xFF;
                out += digits[value >> 4];
                out += digits[value & 0xF];
            }
        return out;
    }

private:
    // The RFC 1321 starting state; a fresh Md5 always begins here, so one object digests one
    // message.
    std::uint32_t m_state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
};

}  // namespace

std::string Md5Hex(const char* data, std::size_t size) {
    Md5 md5;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // Example: size 100 gives whole = 64, so one block comes from the input and rest = 36 bytes go
    // to the tail.
    std::size_t whole = size - size % 64;
    for (std::size_t at = 0; at < whole; at += 64) md5.Block(bytes + at);
    // The tail, a 1 bit, zeros and the bit length in 64 bits little-endian.
    unsigned char tail[128] = {};
    const std::size_t rest = size - whole;
    // Skipped when rest is zero, so an empty input never hands its pointer to memcpy.
    if (rest > 0) std::memcpy(tail, bytes + whole, rest);
    // rest is at most 63, so the 0x80 marker always lands inside the first 64 bytes of tail.
    tail[rest] = 0x80;
    // Marker and 8 length bytes fit one block only when rest < 56: rest 55 puts 0x80 at 55 and the
    // length at 56..63, while rest 56 needs a second block.
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    // The length counts bits of the whole input, not of the tail: size 100 gives 800.
    const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
    // 800 is 0x320, so the last eight bytes of the final block are 20 03 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    md5.Block(tail);
    // The second block, when used, holds only zeros and the length, since the data and marker end
    // inside the first.
    if (tailSize == 128) md5.Block(tail + 64);
    return md5.Hex();
}

}  // namespace quorra_v4
