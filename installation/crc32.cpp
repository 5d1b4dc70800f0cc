#include "installation/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZRV_CRC32_FOLDING 1
#endif

namespace installation {
namespace {

// zlib's crc32 in pieces its length type takes.
uint32_t ZlibCrc32(uint32_t crc, const unsigned char* data, std::size_t size) {
    uLong sum = crc;
    while (size > 0) {
        const uInt piece = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        sum = crc32(sum, data, piece);
        data += piece;
        size -= piece;
    }
    return static_cast<uint32_t>(sum);
}

#if defined(ZRV_CRC32_FOLDING)

#define ZRV_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

ZRV_FOLDING_TARGET inline __m128i Load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `into` carried over 128 bits by the constants `k` and added to `next`.
ZRV_FOLDING_TARGET inline __m128i FoldInto(__m128i into, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(into, k, 0x00);
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(into, k, 0x11), next), low);
}

// Folds 64 bytes at a time with carry-less multiplies, then reduces to 32
// bits (Barrett), after Intel's "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ Instruction", in its bit-reflected form for
// crc32's polynomial 0xEDB88320. `crc` and the result are the register as
// the algorithm keeps it (inverted against zlib's value); `size` is at
// least 64 and a multiple of 16.
ZRV_FOLDING_TARGET uint32_t Fold(uint32_t crc, const unsigned char* data, std::size_t size) {
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = Load(data), x2 = Load(data + 16), x3 = Load(data + 32), x4 = Load(data + 48);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    data += 64;
    size -= 64;
    for (; size >= 64; data += 64, size -= 64) {
        x1 = FoldInto(x1, k, Load(data));
        x2 = FoldInto(x2, k, Load(data + 16));
        x3 = FoldInto(x3, k, Load(data + 32));
        x4 = FoldInto(x4, k, Load(data + 48));
    }

    // Four lanes into one, then the 16-byte blocks left.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = FoldInto(FoldInto(FoldInto(x1, k, x2), k, x3), k, x4);
    for (; size >= 16; data += 16, size -= 16) x1 = FoldInto(x1, k, Load(data));

    // 128 bits to 64.
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x00), x2);

    // Barrett's reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
    static const bool can = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return can;
}

#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
#if defined(ZRV_CRC32_FOLDING)
    if (size >= 64 && CanFold()) {
        const std::size_t folded = size & ~static_cast<std::size_t>(15);
        crc = ~Fold(~crc, bytes, folded);
        bytes += folded;
        size -= folded;
    }
#endif
    return ZlibCrc32(crc, bytes, size);
}

}  // namespace installation
