#include "vpk/VpkChecksum.h"

#include <zlib.h>

namespace vpk {

namespace {
// Enough queued data to keep the hashing thread busy without holding much memory.
constexpr qint64 MaxQueuedBytes = 16 * 1024 * 1024;
}

quint32 crc32Update(quint32 crc, const char *data, qint64 length)
{
    return quint32(crc32_z(crc, reinterpret_cast<const Bytef *>(data), size_t(length)));
}

Md5Worker::Md5Worker() : m_thread([this] { run(); }) {}

Md5Worker::~Md5Worker()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Md5Worker::add(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queuedBytes < MaxQueuedBytes || m_closed; });
    m_queue.push_back(data);
    m_queuedBytes += data.size();
    lock.unlock();
    m_changed.notify_all();
}

QByteArray Md5Worker::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return m_hash.result();
}

void Md5Worker::run()
{
    for (;;) {
        QByteArray next;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_closed; });
            if (m_queue.empty())
                return; // closed and drained
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_hash.addData(next);
        {
            std::lock_guard lock(m_mutex);
            m_queuedBytes -= next.size();
        }
        m_changed.notify_all();
    }
}

} // namespace vpk
