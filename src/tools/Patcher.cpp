#include "tools/Patcher.h"

#include "core/FileNames.h"
#include "core/FileOps.h"
#include "core/KestrelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <vector>

namespace tools {

namespace {

const QString kFourSpaces = QStringLiteral("    ");

QString tabsToSpaces(QString line)
{
    if (line.contains(u'\t'))
        line.replace(u'\t', kFourSpaces);
    return line;
}

QByteArray ansiBytes(const QString &text)
{
    return core::encodeText(text, core::TextEncoding::Ansi);
}

void trimTrailing(QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).unicode() <= 32)
        --end;
    if (end < line.size())
        line.truncate(end);
}

bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Finds, for a line, the first pending pair (in patch order) whose quoted key
// the line contains, comparing Windows-1252 bytes. A quoted key without an
// inner quote can only stand between two neighbouring quotes of the line, so
// those keys are looked up by the line's quoted spans (held as the Latin-1
// text of their bytes, so an ASCII span needs no conversion); the rare keys
// holding a quote are searched for in the whole line.
class PendingPairs {
public:
    explicit PendingPairs(const QList<PatchPair> &pairs) : m_pending(pairs.size(), true)
    {
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const QByteArray key = ansiBytes(core::quoted(pairs[i].key));
            if (key.indexOf('"', 1) == key.size() - 1)
                m_byKey[QString::fromLatin1(key)].indexes.push_back(static_cast<int>(i));
            else
                m_withQuotes.push_back({key, static_cast<int>(i)});
        }
    }

    // Index of the matching pair, -1 when none.
    int match(const QString &line)
    {
        int best = -1;
        qsizetype open = line.indexOf(u'"');
        while (open >= 0) {
            const qsizetype close = line.indexOf(u'"', open + 1);
            if (close < 0)
                break;
            const QStringView span = QStringView(line).mid(open, close - open + 1);
            const QString spanKey = isAscii(span) ? QString::fromRawData(span.data(), span.size())
                                                  : QString::fromLatin1(ansiBytes(span.toString()));
            auto it = m_byKey.find(spanKey);
            if (it != m_byKey.end()) {
                const int candidate = it->firstPending(m_pending);
                if (candidate >= 0 && (best < 0 || candidate < best))
                    best = candidate;
            }
            open = close;
        }
        if (!m_withQuotes.empty() && line.contains(u'"')) {
            const QByteArray bytes = ansiBytes(line);
            for (const auto &[key, index] : m_withQuotes)
                if (m_pending[index] && (best < 0 || index < best) && bytes.contains(key))
                    best = index;
        }
        return best;
    }

    void take(int index) { m_pending[index] = false; }
    bool pending(qsizetype index) const { return m_pending[index]; }

private:
    struct Entry {
        std::vector<int> indexes; // pairs with this key, in patch order
        size_t next = 0;          // earlier ones are taken
        int firstPending(const std::vector<bool> &pending)
        {
            while (next < indexes.size() && !pending[indexes[next]])
                ++next;
            return next < indexes.size() ? indexes[next] : -1;
        }
    };
    std::vector<bool> m_pending;
    QHash<QString, Entry> m_byKey;
    std::vector<std::pair<QByteArray, int>> m_withQuotes;
};

} // namespace

bool LineContainsKey(const QString &line, const QString &quotedKey)
{
    return ansiBytes(line).contains(ansiBytes(quotedKey));
}

QList<PatchPair> readPatchFile(const QString &path)
{
    QList<PatchPair> pairs;
    for (const QString &line : core::readTextLines(path)) {
        core::KeyValue kv = core::splitKeyValue(line);
        if (!kv.key.isEmpty())
            pairs.append({std::move(kv.key), std::move(kv.value)});
    }
    return pairs;
}

void writePatchFile(const QString &path, const QList<PatchPair> &pairs)
{
    QStringList lines;
    lines.reserve(pairs.size());
    for (const PatchPair &p : pairs)
        lines.append(p.key + u'=' + p.value);
    core::writeKestrelTextFile(path, lines);
}

PatchCounts patchLocalisationLines(QStringList &lines, const QList<PatchPair> &pairs)
{
    for (QString &line : lines)
        line = tabsToSpaces(std::move(line));

    PatchCounts counts;
    PendingPairs pending(pairs);
    qsizetype remaining = pairs.size();
    // Nothing is left to replace or insert once every pair is applied.
    for (qsizetype i = 0; i < lines.size() && remaining > 0; ++i) {
        const int hit = pending.match(lines[i]);
        if (hit >= 0) {
            pending.take(hit);
            --remaining;
            QString before = std::move(lines[i]);
            lines[i] = tabsToSpaces(core::quoted(pairs[hit].key) + u' ' + core::quoted(pairs[hit].value));
            // Trailing white space goes from every line anyway: it is no change.
            trimTrailing(before);
            trimTrailing(lines[i]);
            if (lines[i] != before)
                ++counts.changed;
            continue;
        }
        if (lines[i] == u"}") {
            // Each insertion goes in front of the earlier ones: reverse order.
            for (qsizetype p = 0; p < pairs.size(); ++p) {
                if (pending.pending(p) && !pairs[p].value.isEmpty()) {
                    lines.insert(i, tabsToSpaces(core::quoted(pairs[p].key) + u' ' + core::quoted(pairs[p].value)));
                    ++counts.added;
                }
            }
            break;
        }
    }
    for (QString &line : lines)
        trimTrailing(line);
    return counts;
}

PreparedPatch prepareLocalisationPatch(const QString &localisationPath, const QString &patchPath)
{
    // The game's own file is a few MB of UTF-16; allow it room to grow.
    PreparedPatch patch{core::readTextDocument(localisationPath, 256 << 20), {}};
    patch.counts = patchLocalisationLines(patch.patched.lines, readPatchFile(patchPath));
    return patch;
}

void writeLocalisationPatch(const QString &localisationPath, const PreparedPatch &patch)
{
    const QString original = originalLocalisationCopy(localisationPath);
    if (!core::pathExists(original)) {
        if (const core::Status kept = core::copyNoReplace(localisationPath, original); !kept)
            throw core::KestrelError(
                QStringLiteral("The file was not patched: a copy of the original could not be kept.\n") + kept.why());
    }
    core::writeTextLines(localisationPath, patch.patched.lines, patch.patched.encoding);
}

void patchLocalisationFile(const QString &localisationPath, const QString &patchPath)
{
    writeLocalisationPatch(localisationPath, prepareLocalisationPatch(localisationPath, patchPath));
}

QString originalLocalisationCopy(const QString &localisationPath)
{
    return localisationPath + QStringLiteral(".kestrel-original");
}

void restoreOriginalLocalisation(const QString &localisationPath)
{
    const QString original = originalLocalisationCopy(localisationPath);
    if (!QFileInfo(original).isFile())
        throw core::KestrelError(QStringLiteral("There is no copy of the original \"%1\" to put back.")
                                     .arg(QDir::toNativeSeparators(localisationPath)));
    // The copy stays for another time: a second copy takes the file's place in one step.
    QString temporary = localisationPath + QStringLiteral(".kestrel-restore");
    for (int n = 2; core::pathExists(temporary); ++n)
        temporary = localisationPath + QStringLiteral(".kestrel-restore%1").arg(n);
    core::Status restored = core::copyNoReplace(original, temporary);
    if (restored) {
        restored = core::moveReplacingFile(temporary, localisationPath);
        if (!restored)
            QFile::remove(temporary);
    }
    if (!restored)
        throw core::KestrelError(QStringLiteral("The original could not be put back:\n") + restored.why());
}

} // namespace tools
