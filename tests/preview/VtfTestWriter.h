#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

// A small writer of the game's texture files (VTF), for tests: it knows the
// layout independently of Kestrel's reader, from the format's documentation.
namespace vtftest {

struct Layout {
    int minor = 2;         // 7.0 .. 7.5; 7.3 and later write a resource directory
    qint32 format = 0;     // preview::vtf::Format number
    int mipCount = 1;      // levels written smallest first; all but the largest are filled with a decoy colour
    int frames = 1;        // frames after the first are decoys
    int depth = 1;         // slices after the first are decoys (7.2 and later)
    quint32 flags = 0;     // header flags (0x4000: environment map, six or seven faces)
    bool thumbnail = true; // a 16 × 16 DXT1 low-resolution image before the high-resolution data
    // Extra resource before the image in 7.3+ (a CRC resource, tag "CRC"), so the
    // image is not simply the first entry.
    bool extraResource = true;
};

// The bytes image (any format; converted to RGBA) takes in format, in memory
// order. DXT formats are compressed with libsquish. Uncompressed formats are
// laid out by their names: "BGRA8888" holds blue, green, red, alpha bytes.
QByteArray encode(const QImage &image, qint32 format);

// What Kestrel's preview should show for image stored in format (uncompressed
// formats only): the channels the format keeps, grey for I8, U and V as red
// and green for UV88, black with alpha for A8.
QImage expected(const QImage &image, qint32 format);

// A complete VTF file whose largest mip level, frame 0, face 0, slice 0 is
// image.
QByteArray write(const QImage &image, const Layout &layout);

// Offsets inside a file written by write(), for tests that damage it.
constexpr int HeaderSize72 = 80;
constexpr int ResourceDirectory = 80;

} // namespace vtftest
