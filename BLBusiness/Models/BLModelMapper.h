#pragma once
// The JSON-to-model mapper: records are read from and written to JSON
// objects through each class's key table (field to JSON key).
//
// Reading sets every field whose key is present with a value other than
// null and leaves the others at their defaults. Values are converted to the
// field's type: numbers and numeric texts for integer, double and boolean
// fields ("true"/"yes" and "false"/"no" too for booleans), a number for a
// text field becomes its decimal text, and a JSON text is accepted where a
// nested record is expected. Integers are read exactly, never through a
// double. Writing leaves absent texts and absent nested records out.
//
// Answers are read within bounds no real answer reaches, so that a hostile
// or broken service cannot stall the screens: a text field keeps its first
// kMaxTextLength UTF-16 units (never half a character), a list its first
// kMaxListItems records.
//
// The same reading works on a BLJsonView of a parsed answer, with the same
// result: scalars go through the QJsonValue readers, and a key given twice
// counts once, with its last value, as in a QJsonObject.
//
// A model class T provides `static std::span<const BLModelField<T>> keyTable()`.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "BLCore/BLJsonView.h"

template<class T>
struct BLModelField {
    const char* key;
    void (*read)(T& model, const QJsonValue& value);
    void (*write)(const T& model, QJsonObject& out, const char* key);
    void (*readView)(T& model, const BLJsonView& value);
};

namespace BLModelMapper {

// The longest texts of real answers are introductions of 1000 characters
// and addresses; the longest lists pages of 100 members.
inline constexpr qsizetype kMaxTextLength = 4096;
inline constexpr qsizetype kMaxListItems = 1000;

template<class T>
concept Model = requires { { T::keyTable() } -> std::convertible_to<std::span<const BLModelField<T>>>; };

namespace detail {

// Each returns nothing when the value cannot be read as the type; the field
// then keeps its value.
std::optional<qint64> integerValue(const QJsonValue& value);
std::optional<double> doubleValue(const QJsonValue& value);
std::optional<bool> boolValue(const QJsonValue& value);
// Texts come cut to kMaxTextLength.
std::optional<QString> textValue(const QJsonValue& value);
// An object, or the object a JSON text holds.
std::optional<QJsonObject> objectValue(const QJsonValue& value);

template<class>
struct MemberTraits;
template<class C, class V>
struct MemberTraits<V C::*> {
    using Class = C;
    using Value = V;
};

template<class>
inline constexpr bool isOptional = false;
template<class U>
inline constexpr bool isOptional<std::optional<U>> = true;
template<class>
inline constexpr bool isList = false;
template<class U>
inline constexpr bool isList<QList<U>> = true;

} // namespace detail

template<Model T>
void fill(T& model, const QJsonObject& dictionary);
template<Model T>
void fill(T& model, const BLJsonView& dictionary);
template<Model T>
QJsonObject dictionary(const T& model);

namespace detail {

// A value to read comes as a QJsonValue or in place, as a BLJsonView; these
// give both the same face.
inline const QJsonValue& scalarOf(const QJsonValue& value)
{
    return value;
}
inline QJsonValue scalarOf(const BLJsonView& value)
{
    return value.scalarValue();
}

// Hands each element to `use` until it answers false.
template<class F>
void forEachElement(const QJsonValue& array, F&& use)
{
    for (const QJsonValue& element : array.toArray()) {
        if (!use(element))
            return;
    }
}
template<class F>
void forEachElement(const BLJsonView& array, F&& use)
{
    for (BLJsonView::Members element = array.members(); !element.atEnd(); element.next()) {
        if (!use(element.value()))
            return;
    }
}

// Fills a record from a value known to be an object.
template<Model T>
void fillFromObject(T& record, const QJsonValue& object)
{
    fill(record, object.toObject());
}
template<Model T>
void fillFromObject(T& record, const BLJsonView& object)
{
    fill(record, object);
}

// Fills a record from an object, or from the object a JSON text holds;
// false (and the record untouched) for anything else.
template<Model T>
bool fillRecord(T& record, const QJsonValue& value)
{
    if (value.isObject()) {
        fillFromObject(record, value);
        return true;
    }
    const std::optional<QJsonObject> object = objectValue(value);
    if (object)
        fill(record, *object);
    return object.has_value();
}
template<Model T>
bool fillRecord(T& record, const BLJsonView& value)
{
    if (!value.isObject())
        return fillRecord(record, value.scalarValue());
    fill(record, value);
    return true;
}

} // namespace detail

// Reads a field from a QJsonValue or from a value in place, alike.
template<class V, class Source>
void readValue(V& field, const Source& value)
{
    if constexpr (std::is_same_v<V, bool>) {
        if (auto v = detail::boolValue(detail::scalarOf(value)))
            field = *v;
    } else if constexpr (std::is_same_v<V, double>) {
        if (auto v = detail::doubleValue(detail::scalarOf(value)))
            field = *v;
    } else if constexpr (std::is_integral_v<V>) {
        if (auto v = detail::integerValue(detail::scalarOf(value)))
            field = V(*v);
    } else if constexpr (std::is_same_v<V, QString>) {
        if (auto v = detail::textValue(detail::scalarOf(value)))
            field = std::move(*v);
    } else if constexpr (detail::isOptional<V>) {
        using Inner = typename V::value_type;
        if constexpr (detail::isList<Inner>) {
            if (value.isArray()) {
                Inner list;
                readValue(list, value);
                field = std::move(list);
            }
        } else {
            Inner record;
            if (detail::fillRecord(record, value))
                field = std::move(record);
        }
    } else if constexpr (detail::isList<V>) {
        using Element = typename V::value_type;
        if (!value.isArray())
            return;
        V list;
        detail::forEachElement(value, [&list](const auto& element) {
            if (element.isObject()) {
                Element record;
                detail::fillFromObject(record, element);
                list.append(std::move(record));
            }
            return list.size() < kMaxListItems;
        });
        field = std::move(list);
    } else if constexpr (Model<V>) {
        V record;
        if (detail::fillRecord(record, value))
            field = std::move(record);
    } else {
        static_assert(!sizeof(V), "no JSON form for this field type");
    }
}

template<class V>
void writeValue(const V& field, QJsonObject& out, const char* key)
{
    const QString name = QString::fromLatin1(key);
    if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, double>) {
        out.insert(name, field);
    } else if constexpr (std::is_integral_v<V>) {
        out.insert(name, qint64(field));
    } else if constexpr (std::is_same_v<V, QString>) {
        if (!field.isNull())
            out.insert(name, field);
    } else if constexpr (detail::isOptional<V>) {
        if (field)
            writeValue(*field, out, key);
    } else if constexpr (detail::isList<V>) {
        QJsonArray array;
        for (const auto& record : field)
            array.append(dictionary(record));
        out.insert(name, array);
    } else if constexpr (Model<V>) {
        out.insert(name, dictionary(field));
    } else {
        static_assert(!sizeof(V), "no JSON form for this field type");
    }
}

namespace detail {

// Where each key of T's table sits in it, built once per class: a record is
// then read in one walk over its dictionary instead of a search per key.
template<Model T>
const QHash<QString, qsizetype>& keyPositions()
{
    static const QHash<QString, qsizetype> positions = [] {
        QHash<QString, qsizetype> byKey;
        const auto table = T::keyTable();
        for (qsizetype i = 0; i < qsizetype(table.size()); ++i)
            byKey.insert(QString::fromLatin1(table[std::size_t(i)].key), i);
        return byKey;
    }();
    return positions;
}

// The same, by the UTF-8 key of a parsed answer.
template<Model T>
const std::unordered_map<std::string_view, qsizetype>& keyPositionsByText()
{
    static const std::unordered_map<std::string_view, qsizetype> positions = [] {
        std::unordered_map<std::string_view, qsizetype> byKey;
        const auto table = T::keyTable();
        for (qsizetype i = 0; i < qsizetype(table.size()); ++i)
            byKey.emplace(table[std::size_t(i)].key, i);
        return byKey;
    }();
    return positions;
}

} // namespace detail

template<Model T>
void fill(T& model, const QJsonObject& dictionary)
{
    // A table names each key and each field once, so the order of reading
    // does not matter.
    const auto table = T::keyTable();
    const auto& positions = detail::keyPositions<T>();
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        const auto position = positions.constFind(it.key());
        if (position == positions.constEnd())
            continue;
        const QJsonValue value = it.value();
        if (!value.isUndefined() && !value.isNull())
            table[std::size_t(*position)].read(model, value);
    }
}

template<Model T>
void fill(T& model, const BLJsonView& dictionary)
{
    // Only the last value of a repeated key counts, as in a QJsonObject:
    // the values are gathered first and read after.
    const auto table = T::keyTable();
    const auto& positions = detail::keyPositionsByText<T>();
    QVarLengthArray<BLJsonView, 32> values(qsizetype(table.size()));
    for (BLJsonView::Members member = dictionary.members(); !member.atEnd(); member.next()) {
        const auto position = positions.find(member.key());
        if (position != positions.end())
            values[position->second] = member.value();
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        const BLJsonView& value = values[i];
        if (!value.isMissing() && !value.isNull())
            table[std::size_t(i)].readView(model, value);
    }
}

// A record from a dictionary (the platform's `object:`).
template<Model T>
T object(const QJsonObject& dictionary)
{
    T model;
    fill(model, dictionary);
    return model;
}

// A record from a value, absent unless the value is a dictionary.
template<Model T>
std::optional<T> objectIfDictionary(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    return object<T>(value.toObject());
}

template<Model T>
QJsonObject dictionary(const T& model)
{
    QJsonObject out;
    for (const BLModelField<T>& field : T::keyTable())
        field.write(model, out, field.key);
    return out;
}

// Records from the dictionaries of an array; other elements are skipped.
template<Model T>
QList<T> objectArray(const QJsonArray& array)
{
    QList<T> list;
    readValue(list, QJsonValue(array));
    return list;
}

// The same for an array in place; nothing unless the view is an array.
template<Model T>
QList<T> objectArray(const BLJsonView& array)
{
    QList<T> list;
    readValue(list, array);
    return list;
}

template<Model T>
QJsonArray dictionaryArray(const QList<T>& models)
{
    QJsonArray array;
    for (const T& model : models)
        array.append(dictionary(model));
    return array;
}

} // namespace BLModelMapper

// The mapper forms a record class gets by deriving from BLModelForms<Class>:
// parse (absent unless a dictionary), toDictionary and the array forms.
template<class T>
class BLModelForms {
public:
    static std::optional<T> parse(const QJsonValue& dictionary)
    {
        return BLModelMapper::objectIfDictionary<T>(dictionary);
    }
    QJsonObject toDictionary() const { return BLModelMapper::dictionary(static_cast<const T&>(*this)); }
    static QList<T> parseWithDictArray(const QJsonArray& array) { return BLModelMapper::objectArray<T>(array); }
    static QJsonArray parseWithModelArray(const QList<T>& models) { return BLModelMapper::dictionaryArray(models); }
};

// A key-table entry: BLModelField for `&Class::m_field` under `key`.
template<auto Member>
constexpr auto blField(const char* key)
{
    using Class = typename BLModelMapper::detail::MemberTraits<decltype(Member)>::Class;
    return BLModelField<Class>{
        key,
        [](Class& model, const QJsonValue& value) { BLModelMapper::readValue(model.*Member, value); },
        [](const Class& model, QJsonObject& out, const char* k) { BLModelMapper::writeValue(model.*Member, out, k); },
        [](Class& model, const BLJsonView& value) { BLModelMapper::readValue(model.*Member, value); },
    };
}

// Accessors of a record field: `name()` and `setter(value)` over `m_member`.
#define BL_MODEL_PROPERTY(Type, member, getter, setter) \
    const Type& getter() const { return m_##member; }   \
    void setter(const Type& value) { m_##member = value; }
