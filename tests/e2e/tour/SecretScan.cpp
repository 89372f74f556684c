/*
 * Collects labelled texts and byte strings to treat as secrets. findings() then searches every
 * line of every text for each secret, a txSign value, the SMS code standing alone, a long base64
 * run after the word receipt, and the phrase "missing image". Each hit becomes one finding that
 * quotes the source and at most 160 characters of the line; one line can give several findings.
 */
#include "SecretScan.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace e2etest {

namespace {

constexpr int kShortestSecret = 8;
constexpr int kQuotedChars = 160;

QString quoted(const QString& source, const QString& line, const QString& what)
{
    return QStringLiteral("%1 holds %2: %3").arg(source, what, line.left(kQuotedChars));
}

} // namespace

SecretScan::SecretScan(QString smsCode)
    : m_smsCode(std::move(smsCode))
{
}

void SecretScan::addSecret(const QByteArray& secret)
{
    // Secrets shorter than 8 bytes are ignored, and a repeated one is stored once, so each
    // distinct secret gives at most one finding per line.
    if (secret.size() >= kShortestSecret && !m_secrets.contains(secret))
        m_secrets << secret;
}

void SecretScan::addText(const QString& source, const QString& text)
{
    m_texts << qMakePair(source, text);
}

void SecretScan::addLogFolder(const QString& source, const QString& folder)
{
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The test is on the whole path, the folder included; the source label gets the path
        // relative to the folder.
        if (!path.contains(QLatin1String("log"), Qt::CaseInsensitive))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            addText(source + QLatin1Char(' ') + path.mid(folder.size() + 1), QString::fromUtf8(file.readAll()));
    }
}

QStringList SecretScan::findings() const
{
    // The code alone as a number (not inside a longer one, nor inside a
    // hex digest or key, where four digits come by chance); a receipt is a
    // long base64 text near the word.
    const QRegularExpression code(
        QStringLiteral("(?<![0-9A-Za-z])%1(?![0-9A-Za-z])").arg(QRegularExpression::escape(m_smsCode)));
    // The logs name the signature but show only its presence and digest.
    const QRegularExpression signature(QStringLiteral("txSign[\"']?\\s*[:=]\\s*[\"']?(?!<present)[^\\s\"',}]"));
    // Matches "receipt" in any case, then up to 24 characters, then at least 40 base64 characters.
    const QRegularExpression receipt(QStringLiteral("receipt.{0,24}[A-Za-z0-9+/=]{40,}"),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const auto& [source, text] : m_texts) {
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            for (const QByteArray& secret : m_secrets) {
                // Each secret is searched for as a plain UTF-8 substring of the line.
                if (line.contains(QString::fromUtf8(secret)))
                    found << quoted(source, line, QStringLiteral("a token"));
            }
            // The signature pattern needs txSign, then : or =, optional quotes, and a value
            // character; a value beginning "<present" is excluded by the lookahead.
            if (signature.match(line).hasMatch())
                found << quoted(source, line, QStringLiteral("the signature"));
            // With a code of, say, 1234, "code 1234." matches, but "a1234" and "12345" do not,
            // because a letter or digit on either side rules the match out.
            if (code.match(line).hasMatch())
                found << quoted(source, line, QStringLiteral("the SMS code"));
            if (receipt.match(line).hasMatch())
                found << quoted(source, line, QStringLiteral("a receipt"));
            if (line.contains(QLatin1String("missing image")))
                found << quoted(source, line, QStringLiteral("a missing asset"));
        }
    }
    return found;
}

} // namespace e2etest
