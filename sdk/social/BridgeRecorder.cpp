/*
 * Keeps a capped in-memory list of bridge requests and, when built with toFile set, also appends
 * each one as a compact JSON line to a file in the profile folder. record() builds the
 * BridgeRecord, trims the list and then writes it out. toJson() and recordsJson() produce JSON in
 * which describeBytes() stands in for each raw byte field.
 */
#include "sdk/social/BridgeRecorder.h"

#include "platform/Profile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>

namespace sdk::social {

QJsonObject BridgeRecord::toJson() const
{
    // Service and operation are set after the fields are copied, so a field named "service" or
    // "operation" is overwritten. A byte key that equals a field key also replaces that field with
    // the byte description.
    QJsonObject json = fields;
    json.insert(QStringLiteral("service"), service);
    json.insert(QStringLiteral("operation"), operation);
    for (auto it = bytes.cbegin(); it != bytes.cend(); ++it)
        json.insert(it.key(), BridgeRecorder::describeBytes(it.value()));
    return json;
}

BridgeRecorder::BridgeRecorder(QString service, bool toFile) : m_service(std::move(service)), m_toFile(toFile) {}

void BridgeRecorder::record(const QString& operation, const QJsonObject& fields, const QHash<QString, QByteArray>& bytes)
{
    const BridgeRecord entry{m_service, operation, fields, bytes};
    m_records.append(entry);
    // Oldest entries go first, so at most kMaxRecords (200) remain; the 201st record removes the
    // first one.
    while (m_records.size() > kMaxRecords)
        m_records.removeFirst();
    if (!m_toFile)
        return;
    QFile file(platform::Profile::filePath(QString::fromLatin1(kFileName)));
    // The file is opened again on each call in append mode; if it cannot be opened, the entry
    // stays in memory only.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact) + '\n');
}

QJsonArray BridgeRecorder::recordsJson() const
{
    QJsonArray list;
    for (const BridgeRecord& entry : m_records)
        list.append(entry.toJson());
    return list;
}

QJsonObject BridgeRecorder::describeBytes(const QByteArray& bytes)
{
    QJsonObject description{
        {QStringLiteral("size"), bytes.size()},
        {QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
    };
    QBuffer buffer;
    buffer.setData(bytes);
    // QImageReader judges the format from the bytes themselves. For data that is not a readable
    // picture, size() is invalid and only size and sha256 are reported.
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid()) {
        description.insert(QStringLiteral("width"), size.width());
        description.insert(QStringLiteral("height"), size.height());
        description.insert(QStringLiteral("format"), QString::fromLatin1(reader.format()));
    }
    return description;
}

} // namespace sdk::social
