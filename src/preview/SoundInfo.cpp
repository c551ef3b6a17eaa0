/*
 * Builds the one-line sound description. For WAV, readWav scans the RIFF chunks for the format and
 * data chunks. The duration in tenths of a second is the data length divided by the byte rate, and
 * it is shown with the sample rate and channel count. Any other file, or a WAV whose header lacks
 * what is needed, gets just its kind and size.
 */
#include "preview/SoundInfo.h"

#include "preview/SizeText.h"

#include <QtEndian>

#include <cstring>

namespace preview {

namespace {

struct WavFormat {
    quint32 channels = 0;
    quint32 sampleRate = 0;
    quint32 byteRate = 0;
    // -1 means no data chunk was found; readWav treats that as failure.
    qint64 dataBytes = -1;
};

// Walks the RIFF chunks for "fmt " and "data"; every read is bounds-checked.
bool readWav(const QByteArray &bytes, WavFormat &out)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    // The 12-byte RIFF header is "RIFF", a 4-byte size, then "WAVE".
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    qint64 at = 12;
    // Each chunk header is 8 bytes: a 4-byte id and a little-endian 4-byte length.
    while (at + 8 <= size) {
        const uchar *chunk = data + at;
        const qint64 length = qFromLittleEndian<quint32>(chunk + 4);
        const qint64 body = at + 8;
        // The format body holds the channel count at offset 2, the sample rate at 4 and the byte
        // rate at 8; all 16 bytes must be present.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16 && body + 16 <= size) {
            out.channels = qFromLittleEndian<quint16>(data + body + 2);
            out.sampleRate = qFromLittleEndian<quint32>(data + body + 4);
            out.byteRate = qFromLittleEndian<quint32>(data + body + 8);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Writers that stream leave the length too large: count what is there.
            out.dataBytes = std::min(length, size - body);
            // Scanning stops at the data chunk, so a format chunk placed after it is never seen
            // and the file counts as not understood.
            break;
        }
        // An odd length skips one pad byte: a length of 5 puts the next chunk 6 bytes after the
        // body starts.
        at = body + length + (length & 1); // chunks are padded to an even length
    }
    // A byte rate above zero is required because soundDescription divides by it.
    return haveFormat && out.dataBytes >= 0 && out.byteRate > 0 && out.sampleRate > 0 && out.channels > 0;
}

QString durationText(qint64 tenths)
{
    const qint64 seconds = tenths / 10;
    // Under ten seconds tenths are shown and seconds padded: 32 tenths gives "0:03.2".
    if (seconds < 10)
        return QStringLiteral("0:%1.%2").arg(seconds, 2, 10, QLatin1Char('0')).arg(tenths % 10);
    const qint64 hours = seconds / 3600;
    const QString minutesSeconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return minutesSeconds;
    return QStringLiteral("%1:%2").arg(hours).arg(minutesSeconds.rightJustified(5, QLatin1Char('0')));
}

QString rateText(quint32 sampleRate)
{
    // 44100 -> "44.1 kHz", 22050 -> "22.05 kHz", 48000 -> "48 kHz"
    QString khz = QString::number(double(sampleRate) / 1000.0, 'f', 3);
    while (khz.endsWith(QLatin1Char('0')))
        khz.chop(1);
    if (khz.endsWith(QLatin1Char('.')))
        khz.chop(1);
    return khz + QStringLiteral(" kHz");
}

} // namespace

QString soundDescription(const QByteArray &bytes, const QString &suffix)
{
    const QString size = sizeText(bytes.size());
    WavFormat wav;
    if (suffix == QLatin1String("wav") && readWav(bytes, wav)) {
        // At 176400 bytes a second (44.1 kHz, 16-bit stereo), 564480 data bytes give 32 tenths.
        const qint64 tenths = wav.dataBytes * 10 / wav.byteRate;
        const QString channels = wav.channels == 1   ? QStringLiteral("mono")
                                 : wav.channels == 2 ? QStringLiteral("stereo")
                                                     : QStringLiteral("%1 channels").arg(wav.channels);
        return QStringLiteral("%1, %2, %3, WAV, %4")
            .arg(durationText(tenths), rateText(wav.sampleRate), channels, size);
    }
    // Other suffixes are simply upper-cased, so "mp3" gives "MP3 sound, ...".
    const QString kind = suffix == QLatin1String("ogg") ? QStringLiteral("Ogg Vorbis") : suffix.toUpper();
    return QStringLiteral("%1 sound, %2").arg(kind, size);
}

} // namespace preview
