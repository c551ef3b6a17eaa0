// libFuzzer harness for the VPK reader: every input is opened as a package
// (and as the first part of a split package), listed, read, extracted and
// verified. Anything but a VpkError, a crash, a hang or a file written
// outside the extraction folder is a finding.
#include "vpk/VpkError.h"
#include "vpk/VpkReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One scratch folder per process, in memory where the system has one.
    static QTemporaryDir scratch(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/kestrel-fuzz-XXXXXX")
                                                           : QDir::tempPath() + "/kestrel-fuzz-XXXXXX");
    const QString root = scratch.path();
    const QString package = root + "/in_dir.vpk";
    const QString out = root + "/out";
    writeFile(package, data, size);
    writeFile(root + "/in_000.vpk", data, size); // archive 0 of a split package

    try {
        const auto opened = vpk::Package::open(package);
        for (const vpk::Entry &entry : opened->entries()) {
            if (opened->find(entry.path) == nullptr)
                std::abort();
            try {
                (void)opened->read(entry);
            } catch (const vpk::VpkError &) {
            }
        }
        try {
            opened->extractAll(out);
        } catch (const vpk::VpkError &) {
        }
        try {
            opened->verify();
        } catch (const vpk::VpkError &) {
        }
    } catch (const vpk::VpkError &) {
    }

    // Nothing may exist but the two inputs and what lies under out/.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(root).relativeFilePath(it.next());
        if (path != "in_dir.vpk" && path != "in_000.vpk" && path != "out" && !path.startsWith("out/")) {
            std::fprintf(stderr, "written outside the target folder: %s\n", qPrintable(path));
            std::abort();
        }
    }
    QDir(out).removeRecursively();
    return 0;
}
