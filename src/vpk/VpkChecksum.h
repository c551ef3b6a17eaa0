#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vpk {

// CRC32 as the package tree stores it (zlib's polynomial), continued from crc.
quint32 crc32Update(quint32 crc, const char *data, qint64 length);

// MD5 computed on a second thread from buffers handed over in order, so that
// hashing a large package runs beside the copying instead of after it. The
// buffers come from a small pool and are reused, so a long run allocates
// nothing new.
class Md5Worker {
public:
    static constexpr qint64 BufferSize = 1024 * 1024;

    Md5Worker();
    ~Md5Worker();
    Md5Worker(const Md5Worker &) = delete;
    Md5Worker &operator=(const Md5Worker &) = delete;

    // A free buffer of BufferSize bytes; waits while all are in use.
    char *acquire();
    // Hands over the first length bytes of a buffer from acquire().
    void submit(char *buffer, qint64 length);
    // Copies bytes in (for small pieces such as header and tree).
    void add(const char *data, qint64 length);
    // Waits for everything handed over and returns the digest (16 bytes).
    QByteArray finish();

private:
    void run();

    QCryptographicHash m_hash{QCryptographicHash::Md5};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<char[]>> m_pool;
    std::vector<char *> m_free;
    std::deque<std::pair<char *, qint64>> m_queue;
    bool m_closed = false;
    std::thread m_thread;
};

} // namespace vpk
