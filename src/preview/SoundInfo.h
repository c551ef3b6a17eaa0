#pragma once

#include <QByteArray>
#include <QString>

namespace preview {

// One line about a sound file. WAV: its length, sample rate and channels from
// the header ("0:03.2, 44.1 kHz, stereo, WAV, 551 KB"); other formats and a
// WAV whose header says too little: its kind and size ("MP3 sound, 123 KB").
QString soundDescription(const QByteArray &bytes, const QString &suffix);

} // namespace preview
