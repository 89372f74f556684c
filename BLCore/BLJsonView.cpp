/*
 * Reads values inside a parsed JSON tree in place and turns them into the QJsonValues that
 * QJsonDocument would make of the same text. Each view, and each Members cursor, keeps a parser
 * element or iterator as raw bytes in a fixed slot: store writes the bytes and load reads them
 * back, so the header need not include the parser. kind() drives the rest. scalarValue converts
 * leaves, toJsonValue recurses through members(), and value() scans members() for a key. A cursor
 * comes from members(), moves with next() until atEnd(), and gives key() and value() for its
 * current position.
 */
#include "BLCore/BLJsonView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <type_traits>

// The library is built with threads; its classes must be seen as it saw them.
#define SIMDJSON_THREADS_ENABLED 1
#include <simdjson.h>

namespace {

using Element = simdjson::dom::element;
using ObjectIterator = simdjson::dom::object::iterator;
using ArrayIterator = simdjson::dom::array::iterator;

// Copies a parser value into a byte slot. The assertion refuses any type that would not fit, could
// not be copied byte by byte, or needs more alignment than the slot has.
template<class T, std::size_t N>
void store(unsigned char (&slot)[N], const T& value)
{
    static_assert(sizeof(T) <= N && std::is_trivially_copyable_v<T> && alignof(T) <= alignof(void*));
    std::memcpy(slot, &value, sizeof(T));
}

// Reads back a value that store wrote with the same type. Copying into a local needs no alignment
// check.
template<class T, std::size_t N>
T load(const unsigned char (&slot)[N])
{
    static_assert(sizeof(T) <= N && std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, slot, sizeof(T));
    return value;
}

// A text as QJsonDocument holds it: QString::fromUtf8 would drop an opening
// byte order mark, which a JSON string keeps.
QString textOf(std::string_view text)
{
    // Only a text that opens with the UTF-8 byte order mark takes the slower decoder, whose flag
    // keeps that mark as a character.
    if (!text.starts_with("\xEF\xBB\xBF"))
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

// What QJsonDocument makes of a number: an integer when it is whole and
// fits in qint64 (1e5 and 2.0 included), else a double.
QJsonValue numberValue(const Element& element)
{
    switch (element.type()) {
    case simdjson::dom::element_type::INT64:
        return QJsonValue(qint64(int64_t(element)));
    case simdjson::dom::element_type::UINT64:
        // The parser gives an unsigned element only for a value past qint64's range, so it can
        // never fit and goes straight to double.
        return QJsonValue(double(uint64_t(element)));
    default: {
        const double number = double(element);
        constexpr double kBound = 9223372036854775808.0; // 2^63
        // The upper bound is exclusive because 2^63 itself overflows qint64, while -2^63 fits. For
        // example, 1e5 arrives as the double 100000.0 and leaves as the integer 100000, while 2.5
        // fails the trunc test and stays a double.
        if (number >= -kBound && number < kBound && std::trunc(number) == number)
            return QJsonValue(qint64(number));
        return QJsonValue(number);
    }
    }
}

} // namespace

BLJsonView::Kind BLJsonView::kind() const
{
    if (!m_present)
        return Kind::Missing;
    // The remaining parser types are the numeric ones, and the default branch maps them all to
    // Number.
    switch (load<Element>(m_element).type()) {
    case simdjson::dom::element_type::ARRAY:
        return Kind::Array;
    case simdjson::dom::element_type::OBJECT:
        return Kind::Object;
    case simdjson::dom::element_type::STRING:
        return Kind::String;
    case simdjson::dom::element_type::BOOL:
        return Kind::Bool;
    case simdjson::dom::element_type::NULL_VALUE:
        return Kind::Null;
    default:
        return Kind::Number;
    }
}

QJsonValue BLJsonView::scalarValue() const
{
    if (!m_present)
        return QJsonValue(QJsonValue::Undefined);
    const Element element = load<Element>(m_element);
    switch (element.type()) {
    case simdjson::dom::element_type::ARRAY:
    case simdjson::dom::element_type::OBJECT:
        return QJsonValue(QJsonValue::Undefined);
    case simdjson::dom::element_type::STRING:
        // The string view points into the parser's buffer, so the text is copied into a QString
        // here.
        return QJsonValue(textOf(std::string_view(element)));
    case simdjson::dom::element_type::BOOL:
        return QJsonValue(bool(element));
    case simdjson::dom::element_type::NULL_VALUE:
        return QJsonValue(QJsonValue::Null);
    default:
        return numberValue(element);
    }
}

QJsonValue BLJsonView::toJsonValue() const
{
    // Objects and arrays are rebuilt recursively, one call for each nested value; every other kind
    // goes through scalarValue.
    switch (kind()) {
    case Kind::Object: {
        QJsonObject object;
        for (Members member = members(); !member.atEnd(); member.next())
            object.insert(textOf(member.key()), member.value().toJsonValue());
        return object;
    }
    case Kind::Array: {
        QJsonArray array;
        for (Members element = members(); !element.atEnd(); element.next())
            array.append(element.value().toJsonValue());
        return array;
    }
    default:
        return scalarValue();
    }
}

BLJsonView BLJsonView::value(std::string_view key) const
{
    BLJsonView found;
    if (!isObject())
        return found;
    // The loop does not stop at the first match. It runs to the end so that the last of repeated
    // keys wins: {"a":1,"a":2} gives the view of 2.
    for (Members member = members(); !member.atEnd(); member.next()) {
        if (member.key() == key)
            found = member.value();
    }
    return found;
}

BLJsonView::Members BLJsonView::members() const
{
    Members members;
    const Element element = load<Element>(m_element);
    // For a scalar or missing view, both branches are skipped and the default cursor is already at
    // its end, so a loop over it runs zero times.
    if (isObject()) {
        const simdjson::dom::object object(element);
        members.m_object = true;
        store(members.m_at, object.begin());
        store(members.m_end, object.end());
        // An empty object or array starts at its end, so the first atEnd() is already true.
        members.m_atEnd = object.begin() == object.end();
    } else if (isArray()) {
        const simdjson::dom::array array(element);
        store(members.m_at, array.begin());
        store(members.m_end, array.end());
        members.m_atEnd = array.begin() == array.end();
    }
    return members;
}

void BLJsonView::Members::next()
{
    if (m_object) {
        ObjectIterator at = load<ObjectIterator>(m_at);
        ++at;
        store(m_at, at);
        m_atEnd = at == load<ObjectIterator>(m_end);
    } else {
        ArrayIterator at = load<ArrayIterator>(m_at);
        ++at;
        store(m_at, at);
        m_atEnd = at == load<ArrayIterator>(m_end);
    }
}

std::string_view BLJsonView::Members::key() const
{
    // Array elements have no key, so they get the empty view.
    if (!m_object)
        return {};
    return load<ObjectIterator>(m_at).key();
}

BLJsonView BLJsonView::Members::value() const
{
    BLJsonView view;
    // A member always exists, so the view is marked present before its element is stored.
    view.m_present = true;
    if (m_object)
        store(view.m_element, load<ObjectIterator>(m_at).value());
    else
        store(view.m_element, *load<ArrayIterator>(m_at));
    return view;
}
