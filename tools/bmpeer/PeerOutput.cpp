/*
 * Writes each event as one compact JSON line stamped with its kind and a steady-clock time in
 * microseconds, flushing after every line.
 */
#include "tools/bmpeer/PeerOutput.h"

#include <QJsonDocument>

#include <chrono>

namespace bmpeer {

qint64 PeerOutput::monotonicMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void PeerOutput::write(const char* kind, QJsonObject fields)
{
    // Inserted after the caller's fields, so "kind" and "at" replace any same-named field passed
    // in.
    fields.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
    fields.insert(QStringLiteral("at"), monotonicMicros());
    QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    line.append('\n');
    std::fwrite(line.constData(), 1, std::size_t(line.size()), m_out);
    std::fflush(m_out);
}

} // namespace bmpeer
