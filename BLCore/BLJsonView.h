#pragma once
// One value inside a BLJsonDocument, looked at in place: nothing is copied
// until a scalar is asked for. A view is valid while its document lives.
//
//     for (BLJsonView::Members member = object.members(); !member.atEnd(); member.next())
//         use(member.key(), member.value());
//
// Scalars come out as the QJsonValue that QJsonDocument would have made of
// the same text (integers exact as qint64, larger ones as double), so that
// code reading QJsonValues reads views the same way.
#include <QJsonValue>

#include <cstddef>
#include <string_view>

class BLJsonView {
public:
    enum class Kind { Missing, Null, Bool, Number, String, Array, Object };

    // A missing view: the value of an absent key.
    BLJsonView() = default;

    Kind kind() const;
    bool isMissing() const { return !m_present; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isString() const { return kind() == Kind::String; }

    // A scalar as a QJsonValue; Undefined for a missing view, an array or an
    // object.
    QJsonValue scalarValue() const;
    // The whole value as a QJsonValue (builds objects and arrays).
    QJsonValue toJsonValue() const;
    // The member of an object under `key` (the last one when the key is
    // repeated, as QJsonDocument keeps it); missing otherwise.
    BLJsonView value(std::string_view key) const;

    // The members of an object, or the elements of an array (then key() is
    // empty); nothing for any other value.
    class Members {
    public:
        bool atEnd() const { return m_atEnd; }
        void next();
        std::string_view key() const;
        BLJsonView value() const;

    private:
        friend class BLJsonView;
        bool m_atEnd = true;
        bool m_object = false;
        alignas(void*) unsigned char m_at[16]{};
        alignas(void*) unsigned char m_end[16]{};
    };
    Members members() const;

private:
    friend class BLJsonDocument;
    bool m_present = false;
    // The parser's own element, kept here without its header.
    alignas(void*) unsigned char m_element[16]{};
};
