/*
 * Saves numbered screenshots of client windows in a fresh folder under the build folder and adds
 * one tab-separated line per shot to index.tsv there. Each grab first asks the client's screens
 * hook for the screen shown and its texts, has the client write a picture inside its profile,
 * copies it in, and deletes the client's file. A failed grab still gets its index line, marked
 * "(no picture)".
 */
#include "ScreenIndex.h"

#include "e2e/support/ClientProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace e2etest {

namespace {

constexpr int kIndexTexts = 8;

QStringList strings(const QJsonArray& array)
{
    QStringList list;
    for (const QJsonValue& value : array)
        list << value.toString();
    return list;
}

} // namespace

ScreenIndex::ScreenIndex(const QString& folderName)
    : m_folder(QDir(bltest::binaryDir()).filePath(folderName))
{
    // Pictures and an index left by an earlier run are removed, so the numbering starts again at
    // 01.
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    QFile index(QDir(m_folder).filePath(QStringLiteral("index.tsv")));
    if (index.open(QIODevice::WriteOnly))
        index.write("shot\tstep\trole\tscreen\ttexts\n");
}

ScreenIndex::Shot ScreenIndex::grab(ClientProcess& client, const QString& role, const QString& step)
{
    const QJsonObject screens = client.call(QStringLiteral("hook"), {{"name", "screens"}});
    Shot shot;
    shot.screen = screens.value(QStringLiteral("screen")).toString();
    shot.texts = strings(screens.value(QStringLiteral("texts")).toArray());
    ++m_count;
    // The counter is zero-padded to two digits: the third grab, taken for role A on screen X, is
    // named 03-A-X.png.
    const QString name = QStringLiteral("%1-%2-%3.png").arg(m_count, 2, 10, QLatin1Char('0')).arg(role, shot.screen);
    // The channel writes only inside the client's profile: grab there,
    // then copy it here (another file system, perhaps).
    const QJsonObject grabbed = client.call(QStringLiteral("grab"), {{"path", QStringLiteral("tour-grab.png")}});
    const QString written = grabbed.value(QStringLiteral("path")).toString();
    const QString target = QDir(m_folder).filePath(name);
    // QFile::copy does not overwrite an existing file, so any file already at the target is
    // removed first.
    QFile::remove(target);
    if (grabbed.value(QStringLiteral("ok")).toBool() && QFile::copy(written, target))
        shot.path = target;
    // The client's file is removed whether or not the copy succeeded.
    QFile::remove(written);
    appendToIndex(step, role, shot);
    return shot;
}

void ScreenIndex::appendToIndex(const QString& step, const QString& role, const Shot& shot)
{
    QFile index(QDir(m_folder).filePath(QStringLiteral("index.tsv")));
    if (!index.open(QIODevice::Append))
        return;
    const QString line = QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                             .arg(shot.path.isEmpty() ? QStringLiteral("(no picture)") : QFileInfo(shot.path).fileName(),
                                  step, role, shot.screen, shot.texts.mid(0, kIndexTexts).join(QStringLiteral(" | ")));
    index.write(line.toUtf8());
}

} // namespace e2etest
