/*
 * Converts between QJsonValue trees and XML property-list text with Qt's stream writer and reader.
 * toXml writes the header, doctype and plist element, then writeValue recurses through
 * writeDictionary and writeArray, leaving nulls out. fromXml checks for the plist element and
 * hands its first child to readValue, which dispatches on the element name; each reader consumes
 * its element through its end tag, and any unknown or malformed element makes the whole result
 * empty.
 */
#include "platform/PropertyList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace platform::PropertyList {

namespace {

const QString kDocType = QStringLiteral(
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");

// Whole numbers that fit 64 bits are integers; QJsonValue keeps them exact.
bool isInteger(const QJsonValue& number)
{
    const double value = number.toDouble();
    // The bound stays under 2^63 (about 9.22e18) so toInteger cannot overflow: 3.0 is written as
    // <integer>3</integer>, 3.5 as <real>, and 1e19, though whole, as <real>.
    return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.2e18;
}

void writeValue(QXmlStreamWriter& xml, const QJsonValue& value);

void writeDictionary(QXmlStreamWriter& xml, const QJsonObject& dictionary)
{
    xml.writeStartElement(QStringLiteral("dict"));
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        // Key and value are skipped together, so every written <key> is followed by its value.
        if (it.value().isNull() || it.value().isUndefined())
            continue;
        xml.writeTextElement(QStringLiteral("key"), it.key());
        writeValue(xml, it.value());
    }
    xml.writeEndElement();
}

void writeArray(QXmlStreamWriter& xml, const QJsonArray& array)
{
    xml.writeStartElement(QStringLiteral("array"));
    for (const QJsonValue& item : array) {
        if (!item.isNull() && !item.isUndefined())
            writeValue(xml, item);
    }
    xml.writeEndElement();
}

void writeValue(QXmlStreamWriter& xml, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        writeDictionary(xml, value.toObject());
        break;
    case QJsonValue::Array:
        writeArray(xml, value.toArray());
        break;
    case QJsonValue::String:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        break;
    case QJsonValue::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case QJsonValue::Double:
        if (isInteger(value))
            xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toInteger()));
        else
            xml.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
}

// Reads the value whose start element the reader is on, up to and
// including its end element.
std::optional<QJsonValue> readValue(QXmlStreamReader& xml);

std::optional<QJsonValue> readDictionary(QXmlStreamReader& xml)
{
    QJsonObject dictionary;
    while (xml.readNextStartElement()) {
        // Every dictionary entry must start with <key>, or the whole read fails. readElementText
        // leaves the reader on </key>, the next start element is the value, and a key with no
        // value fails too. A repeated key replaces the earlier one.
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::nullopt;
        const auto value = readValue(xml);
        if (!value)
            return std::nullopt;
        dictionary.insert(key, *value);
    }
    // The loop ends on </dict>, leaving the reader on the end element as readValue requires; a
    // reader error also ends it, and fromXml's hasError check then rejects the document.
    return QJsonValue(dictionary);
}

std::optional<QJsonValue> readArray(QXmlStreamReader& xml)
{
    QJsonArray array;
    while (xml.readNextStartElement()) {
        const auto value = readValue(xml);
        if (!value)
            return std::nullopt;
        array.append(*value);
    }
    return QJsonValue(array);
}

std::optional<QJsonValue> readScalar(QXmlStreamReader& xml, const QString& name)
{
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        // <true/> and <false/> carry no text; skipping moves past their end so the caller goes on
        // after them.
        xml.skipCurrentElement();
        return QJsonValue(name == QLatin1String("true"));
    }
    const QString text = xml.readElementText().trimmed();
    bool ok = true;
    if (name == QLatin1String("integer")) {
        const qint64 number = text.toLongLong(&ok);
        // Text that is not a 64-bit whole number, such as "12a", fails the read instead of
        // becoming 0.
        return ok ? std::optional(QJsonValue(number)) : std::nullopt;
    }
    if (name == QLatin1String("real")) {
        const double number = text.toDouble(&ok);
        return ok ? std::optional(QJsonValue(number)) : std::nullopt;
    }
    if (name == QLatin1String("date"))
        return QJsonValue(text);
    if (name == QLatin1String("data"))
        return QJsonValue(QString(text).remove(QRegularExpression(QStringLiteral("\\s"))));
    // Any other element name fails the read.
    return std::nullopt;
}

std::optional<QJsonValue> readValue(QXmlStreamReader& xml)
{
    // Read on, the reader's name view would change under us.
    const QString name = xml.name().toString();
    if (name == QLatin1String("dict"))
        return readDictionary(xml);
    if (name == QLatin1String("array"))
        return readArray(xml);
    // Strings keep their spaces; only numbers are trimmed.
    if (name == QLatin1String("string"))
        return QJsonValue(xml.readElementText());
    return readScalar(xml, name);
}

} // namespace

QByteArray toXml(const QJsonValue& root)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // one tab a level
    xml.writeStartDocument();
    xml.writeDTD(kDocType);
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(xml, root);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

std::optional<QJsonValue> fromXml(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    // The root must be <plist>; its version attribute is not checked.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    // An empty <plist/> has no root value and reads as none.
    if (!xml.readNextStartElement())
        return std::nullopt;
    auto root = readValue(xml);
    if (!root)
        return std::nullopt;
    // Nothing but the end of the list may follow.
    if (xml.readNextStartElement())
        return std::nullopt;
    // Draining the rest makes an unclosed tag or broken XML after the root show up in hasError.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return root;
}

} // namespace platform::PropertyList
