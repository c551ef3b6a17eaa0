/*
 * Computes the CRC32 of package entries and the MD5 of a package as it is written. crc32Update
 * sends the largest multiple of 16 bytes through a carry-less-multiplication fold when the CPU has
 * PCLMULQDQ and SSE4.1 and at least 64 bytes are given, then lets zlib finish the 0 to 15 bytes
 * left over, so both paths continue the same zlib CRC. Md5Worker owns a fixed pool of buffers and
 * one hashing thread. The producer takes a free buffer with acquire, fills it and queues it with
 * submit; run hashes queued buffers in order and returns them to the free list; finish closes the
 * queue, joins the thread and reads the digest. One mutex and one condition variable serve the
 * waiting on both sides.
 */
#include "vpk/VpkChecksum.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vpk {

namespace {
// Enough buffers to keep the hashing thread busy without holding much memory.
constexpr int PoolBuffers = 8;
} // namespace

#if defined(__GNUC__) && defined(__x86_64__)
// The macro gates both the fast routine and its use in crc32Update, so other compilers and
// architectures use zlib alone.
#define KESTREL_CRC_CLMUL 1
#include <immintrin.h>

namespace {

// CRC32 by carry-less multiplication (PCLMULQDQ): folds 64 bytes per step,
// several times faster than zlib's table code on large files. Takes and returns
// the inverted CRC register; length is a multiple of 16 and at least 64. The
// folding constants are the standard ones for the reflected polynomial 0xEDB88320.
__attribute__((target("pclmul,sse4.1"))) quint32 crc32Clmul(const unsigned char *buf, size_t len, quint32 crc)
{
    alignas(16) static const quint64 k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const quint64 k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const quint64 k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const quint64 poly[] = {0x01db710641, 0x01f7011641};

    // The first 64 bytes are loaded as four 128-bit lanes, and the incoming register is XORed into
    // the low 32 bits of the first lane; this is how the running CRC enters the fold, and it is
    // why at least 64 bytes are required.
    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x00));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x10));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x20));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(crc)));
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i *>(k1k2));
    buf += 64;
    len -= 64;

    // Four lanes of 16 bytes folded in parallel.
    while (len >= 64) {
        // Each lane's low and high halves are multiplied by the two constants (selectors 0x00 and
        // 0x11), and both products are XORed with the next 64 bytes of input, which carries each
        // lane forward across that block.
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        const __m128i x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        const __m128i x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        const __m128i y5 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x00));
        const __m128i y6 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x10));
        const __m128i y7 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x20));
        const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x30));
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), y5);
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), y6);
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), y7);
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), y8);
        buf += 64;
        len -= 64;
    }

    // Fold the four lanes into one.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i *>(k3k4));
    // The other three lanes are folded into x1 one after another with the second pair of
    // constants. Any 16-byte blocks left after the 64-byte loop are then folded the same way, so
    // len reaches 0 because the caller passes a multiple of 16.
    for (const __m128i next : {x2, x3, x4}) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, next), x5);
    }
    while (len >= 16) {
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf));
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, next), x5);
        buf += 16;
        len -= 16;
    }

    // 128 bits to 64 bits.
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    // Keeps the low 32 bits of each 64-bit half; the same mask is used again in the Barrett step.
    const __m128i x3mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3mask);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);

    // Barrett reduction to 32 bits.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i *>(poly));
    x2 = _mm_and_si128(x1, x3mask);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3mask);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    // The 32-bit result sits in the second dword and is still inverted, which is what crc32Update
    // expects.
    return quint32(_mm_extract_epi32(x1, 1));
}

// Evaluated once during static initialisation. Without both features crc32Clmul must not run,
// because it is compiled for those instructions.
const bool HasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");

} // namespace
#endif

quint32 crc32Update(quint32 crc, const char *data, qint64 length)
{
    auto bytes = reinterpret_cast<const unsigned char *>(data);
    size_t left = size_t(length);
#ifdef KESTREL_CRC_CLMUL
    // Example: 100 bytes give blocks = 100 & ~15 = 96 for the fast path, and 4 bytes go to zlib; a
    // 63-byte input skips the fast path. The register is inverted going in and coming out to match
    // zlib's convention.
    if (HasClmul && left >= 64) {
        const size_t blocks = left & ~size_t(15);
        crc = ~crc32Clmul(bytes, blocks, ~crc);
        bytes += blocks;
        left -= blocks;
    }
#endif
    // When called with a null buffer, zlib returns the initial CRC value, and streamEntry relies
    // on this to start its CRC.
    return quint32(crc32_z(crc, bytes, left));
}

Md5Worker::Md5Worker()
{
    // All buffers are allocated up front. m_pool owns them for the worker's lifetime, while m_free
    // holds the raw pointers that can be handed out. At any time a buffer is free, queued, being
    // hashed or with the caller.
    for (int i = 0; i < PoolBuffers; ++i) {
        m_pool.push_back(std::make_unique<char[]>(size_t(BufferSize)));
        m_free.push_back(m_pool.back().get());
    }
    // The thread starts last, once the pool is ready, because run pushes buffers back into m_free.
    m_thread = std::thread([this] { run(); });
}

Md5Worker::~Md5Worker()
{
    {
        std::lock_guard lock(m_mutex);
        // Setting m_closed and emptying the queue under the mutex makes run return at its next
        // wait instead of hashing what is left, and no wakeup is lost.
        m_closed = true;
        m_queue.clear(); // unfinished work is dropped
    }
    m_changed.notify_all();
    // joinable stops a second join when finish has already joined the thread.
    if (m_thread.joinable())
        m_thread.join();
}

char *Md5Worker::acquire()
{
    std::unique_lock lock(m_mutex);
    // Blocks until run hands a buffer back. With all PoolBuffers buffers queued or being hashed,
    // this is what holds the producer to the hashing speed.
    m_changed.wait(lock, [this] { return !m_free.empty(); });
    char *buffer = m_free.back();
    m_free.pop_back();
    return buffer;
}

void Md5Worker::submit(char *buffer, qint64 length)
{
    {
        std::lock_guard lock(m_mutex);
        // The queue is first in, first out, so buffers are hashed in the order they are submitted.
        m_queue.emplace_back(buffer, length);
    }
    // notify_all is used because waiters in acquire and run share the one condition variable.
    m_changed.notify_all();
}

void Md5Worker::add(const char *data, qint64 length)
{
    while (length > 0) {
        // Example: 2.5 MiB is split into pieces of 1 MiB, 1 MiB and 0.5 MiB, and each piece is
        // copied into its own pool buffer.
        const qint64 piece = std::min(length, BufferSize);
        char *buffer = acquire();
        std::memcpy(buffer, data, size_t(piece));
        submit(buffer, piece);
        data += piece;
        length -= piece;
    }
}

QByteArray Md5Worker::finish()
{
    {
        std::lock_guard lock(m_mutex);
        // Unlike the destructor, finish leaves the queue intact: run keeps hashing until the queue
        // is empty and only then returns.
        m_closed = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // After the join, run no longer touches m_hash, so it is read here without the lock.
    return m_hash.result();
}

void Md5Worker::run()
{
    for (;;) {
        std::pair<char *, qint64> next;
        {
            std::unique_lock lock(m_mutex);
            // Wakes on new work or on close; after a close, run still drains whatever is queued.
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_closed; });
            if (m_queue.empty())
                return; // closed and drained
            next = m_queue.front();
            m_queue.pop_front();
        }
        // The hashing runs outside the lock so that acquire and submit can proceed meanwhile; only
        // this thread uses m_hash until finish joins it.
        m_hash.addData(QByteArrayView(next.first, next.second));
        {
            std::lock_guard lock(m_mutex);
            m_free.push_back(next.first);
        }
        // Wakes a producer that is waiting in acquire for this buffer.
        m_changed.notify_all();
    }
}

} // namespace vpk
