#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vpk {

// CRC32 as the package tree stores it (zlib's polynomial), continued from crc.
quint32 crc32Update(quint32 crc, const char *data, qint64 length);

// MD5 computed on a second thread from buffers handed over in order, so that
// hashing a large package runs beside the copying instead of after it.
class Md5Worker {
public:
    Md5Worker();
    ~Md5Worker();
    Md5Worker(const Md5Worker &) = delete;
    Md5Worker &operator=(const Md5Worker &) = delete;

    // Queues a buffer; waits while too many are queued.
    void add(const QByteArray &data);
    // Waits for the queued buffers and returns the digest (16 bytes).
    QByteArray finish();

private:
    void run();

    QCryptographicHash m_hash{QCryptographicHash::Md5};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    qint64 m_queuedBytes = 0;
    bool m_closed = false;
    std::thread m_thread;
};

} // namespace vpk
