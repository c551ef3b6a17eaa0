#include "core/CheckedWrite.h"

namespace core {

namespace {

Status reasonOf(const QFileDevice &file)
{
    const QString why = file.errorString();
    return Status::failure(why.isEmpty() ? QStringLiteral("the data could not be written") : why);
}

} // namespace

Status writeAll(QFileDevice &file, QByteArrayView bytes)
{
    // Qt returns a short count without an error when the system wrote a
    // part; only the next write learns why the rest does not fit.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return reasonOf(file);
        done += written;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return reasonOf(file);
    return Status::success();
}

} // namespace core
