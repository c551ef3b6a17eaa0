#pragma once

#include <QString>
#include <QtGlobal>

// What Kestrel knows of the game's texture format (VTF) beyond decoding it:
// the image formats by number, for the decoder and for tests that write
// textures of their own.
namespace preview::vtf {

// Image formats by the number a VTF header stores.
enum Format : qint32 {
    None = -1,
    RGBA8888 = 0,
    ABGR8888 = 1,
    RGB888 = 2,
    BGR888 = 3,
    RGB565 = 4,
    I8 = 5,
    IA88 = 6,
    P8 = 7,
    A8 = 8,
    RGB888_BLUESCREEN = 9,
    BGR888_BLUESCREEN = 10,
    ARGB8888 = 11,
    BGRA8888 = 12,
    DXT1 = 13,
    DXT3 = 14,
    DXT5 = 15,
    BGRX8888 = 16,
    BGR565 = 17,
    BGRX5551 = 18,
    BGRA4444 = 19,
    DXT1_ONEBITALPHA = 20,
    BGRA5551 = 21,
    UV88 = 22,
    UVWQ8888 = 23,
    RGBA16161616F = 24,
    RGBA16161616 = 25,
    UVLX8888 = 26,
};

// Header flags the decoder looks at.
constexpr quint32 FlagOneBitAlpha = 0x1000;
constexpr quint32 FlagEightBitAlpha = 0x2000;
constexpr quint32 FlagEnvironmentMap = 0x4000;

// Resource directory tags (versions 7.3 and later).
constexpr quint32 TagLowResImage = 0x01;
constexpr quint32 TagHighResImage = 0x30;

// The format's name as texture tools show it ("DXT5"), or an empty text for a
// number Kestrel does not know.
QString formatName(qint32 format);

// Bytes one image of width × height takes in format; -1 for a format Kestrel
// cannot decode (and for P8, which the game never loads). Width and height up
// to 65535, so the result always fits.
qint64 imageBytes(qint32 format, qint64 width, qint64 height);

} // namespace preview::vtf
