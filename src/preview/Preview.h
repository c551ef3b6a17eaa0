#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

// Reading and decoding what a mod holds, for showing it: textures (the game's
// VTF and the common PNG, JPEG and TGA), sounds and text files. No widgets:
// the functions here run on a worker thread and hand back plain values.
namespace preview {

// Where a file lies: a mod folder on disk, or inside a VPK package.
struct Source {
    QString modPath; // the mod: a folder, or a package's .vpk / _dir.vpk file
    bool isPackage = false;
    QString path; // the file's path inside the mod, '/'-separated, as ModContents lists it
};

enum class Kind { Image, Sound, Text, Unsupported, Refused };

struct Limits {
    qint64 maxFileBytes = 64 * 1024 * 1024;  // larger files are refused unread
    qint64 maxImageBytes = 64 * 1024 * 1024; // decoded RGBA bytes of the largest mip
    qint64 maxTextBytes = 1024 * 1024;       // text shown, the rest cut with a note
};

struct Preview {
    Kind kind = Kind::Unsupported;
    QImage image;        // Image: decoded largest mip level, QImage::Format_RGBA8888 (or ARGB32)
    QString description; // one line for the user: "1024 × 1024, DXT5, VTF 7.2", "0:03, 44.1 kHz", "12 KB text"
    QString text;        // Text: the text (UTF-8 / Latin-1 / UTF-16 with BOM, as the game allows)
    QByteArray bytes;    // Sound: the file's bytes, for the player
    QString suffix;      // lower-case extension ("wav", "mp3", "ogg", "vtf", ...)
    QString message;     // Refused/Unsupported: why, for the user
};

// Reads and decodes one file. Thread-safe, no GUI, never throws: every failure
// is a Refused preview with a message. Reads packages through Kestrel's own
// vpk::Package (never unpacked to disk).
Preview load(const Source &source, const Limits &limits = {});

// Decodes VTF bytes (the game's texture format), for tests, fuzzing and the benchmark.
Preview decodeVtf(const QByteArray &bytes, const Limits &limits = {});

} // namespace preview
