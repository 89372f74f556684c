/*
 * Runs one bmpeer process and turns its standard output into a growing list of JSON objects that
 * tests query and wait on. start() wires stdout's readyRead to readLines, which splits the output
 * on newlines, parses each complete line and keeps the unfinished tail in m_partial. Stderr is
 * kept raw in m_stderr. The waiting helpers poll m_lines through bltest::waitUntil, and waitFor
 * and waitForCount look at every line from the first, so a match seen earlier is found again.
 * command() writes one line to the peer's stdin.
 */
#include "e2e/support/PeerProcess.h"

#include "support/TestSupport.h"

#include <QJsonDocument>

namespace e2etest {

namespace {
// Applies only to the start; the waits use kDefaultWait.
constexpr int kStartTimeoutMs = 10000;
} // namespace

PeerProcess::PeerProcess(QString name) : m_name(std::move(name)) {}

PeerProcess::~PeerProcess()
{
    if (m_process)
        bltest::stopProcess(*m_process);
}

bool PeerProcess::start(const QStringList& arguments)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QStringLiteral(BMPEER_PATH));
    m_process->setArguments(arguments);
    // Separate channels keep stderr text out of the JSON line parser.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, [this] { readLines(); });
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError,
                     [this] { m_stderr += m_process->readAllStandardError(); });
    m_process->start();
    return m_process->waitForStarted(kStartTimeoutMs);
}

void PeerProcess::command(const QString& line)
{
    // Adds the newline that ends the command, and does nothing before start().
    if (m_process)
        m_process->write(line.toUtf8() + '\n');
}

void PeerProcess::terminate()
{
    if (m_process)
        m_process->terminate();
}

void PeerProcess::readLines()
{
    // For example, with '{"a":1}\n{"b' buffered, the loop takes '{"a":1}' and keeps '{"b' until
    // its newline arrives.
    m_partial += m_process->readAllStandardOutput();
    qsizetype newline;
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(newline);
        m_partial.remove(0, newline + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // A line that is not a JSON object is still kept, as kind "unparsed" with its raw text, so
        // transcript() and kind predicates see it.
        if (document.isObject())
            m_lines.append(document.object());
        else
            m_lines.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("unparsed")},
                                       {QStringLiteral("text"), QString::fromUtf8(line)}});
    }
}

QList<QJsonObject> PeerProcess::linesWhere(const Predicate& predicate) const
{
    QList<QJsonObject> found;
    for (const QJsonObject& line : m_lines)
        if (predicate(line))
            found.append(line);
    return found;
}

std::optional<QJsonObject> PeerProcess::waitFor(const Predicate& predicate, std::chrono::milliseconds timeout)
{
    std::optional<QJsonObject> found;
    // Polls until some line matches or the timeout passes; found stays empty on timeout.
    bltest::waitUntil(
        [&] {
            for (const QJsonObject& line : m_lines) {
                if (predicate(line)) {
                    found = line;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::optional<QJsonObject> PeerProcess::waitForKind(const QString& kind, std::chrono::milliseconds timeout)
{
    return waitFor(ofKind(kind), timeout);
}

bool PeerProcess::waitForCount(const Predicate& predicate, int count, std::chrono::milliseconds timeout)
{
    // Matches from before the call count too. For example, count 2 with one earlier match needs
    // only one more.
    return bltest::waitUntil([&] { return linesWhere(predicate).size() >= count; }, timeout);
}

std::optional<int> PeerProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (!m_process)
        return std::nullopt;
    const std::optional<int> code = bltest::waitForExitCode(*m_process, timeout);
    // Reads what is left after the exit. A final line without a newline stays in m_partial and is
    // not added to m_lines.
    readLines();
    return code;
}

bool PeerProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

std::string PeerProcess::transcript() const
{
    QString text = QStringLiteral("--- %1 stdout ---\n").arg(m_name);
    // Lines are re-serialised compactly, so the transcript shows the parsed objects rather than
    // the raw bytes.
    for (const QJsonObject& line : m_lines)
        text += QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    text += QStringLiteral("--- %1 stderr ---\n").arg(m_name) + QString::fromUtf8(m_stderr);
    return text.toStdString();
}

PeerProcess::Predicate PeerProcess::receivedFrom(const QString& uid, const QString& type)
{
    return [uid, type](const QJsonObject& line) {
        // Matches a "message" line that is not marked "own", comes from uid, and whose message
        // object has "t" equal to type.
        return line.value(QStringLiteral("kind")).toString() == QLatin1String("message") &&
               !line.value(QStringLiteral("own")).toBool() && line.value(QStringLiteral("from")).toString() == uid &&
               line.value(QStringLiteral("message")).toObject().value(QStringLiteral("t")).toString() == type;
    };
}

PeerProcess::Predicate PeerProcess::ofKind(const QString& kind)
{
    // A line without "kind" gives an empty string, so it matches only an empty kind.
    return [kind](const QJsonObject& line) { return line.value(QStringLiteral("kind")).toString() == kind; };
}

} // namespace e2etest
