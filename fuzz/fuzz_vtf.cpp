// libFuzzer harness for the preview decoders: every input is decoded as a
// texture (VTF), as text and as a WAV header. A crash, a hang, a picture
// larger than the limit or a refusal without a message is a finding.
#include "preview/Preview.h"
#include "preview/SoundInfo.h"
#include "preview/TextDecode.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    preview::Limits limits;
    limits.maxImageBytes = 4 * 1024 * 1024;

    const preview::Preview texture = preview::decodeVtf(bytes, limits);
    if (texture.kind == preview::Kind::Image) {
        if (texture.image.isNull() ||
            qint64(texture.image.width()) * texture.image.height() * 4 > limits.maxImageBytes) {
            std::fprintf(stderr, "picture of %d x %d beyond the limit\n", texture.image.width(),
                         texture.image.height());
            std::abort();
        }
    } else if (texture.kind != preview::Kind::Refused || texture.message.isEmpty()) {
        std::fprintf(stderr, "neither a picture nor a refusal with a message\n");
        std::abort();
    }

    const preview::DecodedText text = preview::decodeText(bytes, 256);
    if (text.text.size() > 256)
        std::abort();
    (void)preview::soundDescription(bytes, QStringLiteral("wav"));
    return 0;
}
