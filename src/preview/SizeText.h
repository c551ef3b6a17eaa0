#pragma once

#include <QString>
#include <QtGlobal>

namespace preview {

// A size for the user: "512 bytes", "12 KB", "3.4 MB", "16 GB" (units of 1024).
QString sizeText(qint64 bytes);

} // namespace preview
