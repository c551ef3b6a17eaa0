#include "preview/Preview.h"

namespace preview {

Preview load(const Source &source, const Limits &limits)
{
    Q_UNUSED(source);
    Q_UNUSED(limits);
    Preview result;
    result.kind = Kind::Unsupported;
    result.message = QStringLiteral("Previews are not available yet.");
    return result;
}

Preview decodeVtf(const QByteArray &bytes, const Limits &limits)
{
    Q_UNUSED(bytes);
    Q_UNUSED(limits);
    Preview result;
    result.kind = Kind::Unsupported;
    result.message = QStringLiteral("Previews are not available yet.");
    return result;
}

} // namespace preview
