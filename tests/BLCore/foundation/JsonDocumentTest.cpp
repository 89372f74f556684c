// The in-place reader reads a text only when QJsonDocument takes it, and
// then to the same values; what it leaves unread is QJsonDocument's to
// decide.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "BLCore/BLJsonDocument.h"

namespace {

// One input text for the in-place reader and whether it must read it. name goes to SCOPED_TRACE so
// a failure shows which row.
struct Case {
    const char* name;
    QByteArray text;
    bool read; // by the in-place reader
};

// Opening brackets followed by as many closing ones; nested(2) is "[[]]", so depth counts array
// levels.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

std::vector<Case> cases()
{
    // Zero and subnormal numbers are read, but a non-zero value that underflows or overflows a
    // double is refused, as QJsonDocument refuses it. 1024 levels are read and 1025 are not, and
    // only an object or array is taken at the top. The last group is text QJsonDocument parses but
    // the reader leaves unread, so isRead can be false for valid JSON.
    return {
        {"object", R"({"a":1,"b":[true,false,null],"c":{"d":"é\u00e9"}})", true},
        {"array", R"([1,"x",{}])", true},
        {"empty object", "{}", true},
        {"spaces around", " \r\n\t{\"a\":1}\n", true},
        {"repeated key, the last counts", R"({"a":1,"a":2})", true},
        {"repeated key ending null", R"({"a":1,"a":null})", true},
        {"id above 2^53", R"({"id":9007199254740993})", true},
        {"smallest integer", R"({"id":-9223372036854775808})", true},
        {"above qint64", R"({"id":9223372036854775808})", true},
        {"minus zero integer", R"({"a":-0})", true},
        {"exponent", R"({"a":1e5,"b":2.5E-3})", true},
        {"whole fractions", R"({"a":{"b":2.0,"c":9223372068547750.0808,"d":-0.0,"e":-9.223372036854775808e18}})", true},
        {"smallest subnormal", R"({"a":5e-324})", true},
        {"zero as a fraction", R"({"a":0.0,"b":-0.0})", true},
        {"zero with a large exponent", R"({"a":0e-400,"b":[0.000e5]})", true},
        {"escaped zero in key", R"({"a\u0000":1})", true},
        {"depth 1024", nested(1024), true},
        // QJsonDocument refuses these.
        {"underflow", R"({"a":1e-400})", false},
        {"underflow beside a zero", R"({"z":0.0,"t":"1e-400","a":[0.00001e-400]})", false},
        {"overflow", R"({"a":1e400})", false},
        {"leading zero", R"({"a":01})", false},
        {"trailing comma", R"({"a":1,})", false},
        {"garbage after", R"({"a":1} x)", false},
        {"zero byte after", QByteArray("{}\0", 3), false},
        {"invalid utf-8", "{\"a\":\"\xff\"}", false},
        {"encoded surrogate", "{\"a\":\"\xed\xa0\x80\"}", false},
        {"depth 1025", nested(1025), false},
        {"top-level number", "1", false},
        {"top-level text", "\"s\"", false},
        {"empty", "", false},
        // QJsonDocument takes these; the in-place reader leaves them to it.
        {"lone surrogate escape", R"({"a":"\ud800"})", false},
        {"raw control character", "{\"a\":\"\x01\"}", false},
        {"byte order mark", "\xEF\xBB\xBF{\"a\":1}", false},
        {"byte order mark opening a key", "{\"\xEF\xBB\xBF\":[1]}", false},
        {"escaped byte order mark", R"({"\ufeffa":"\ufeff"})", true},
        {"number ending in a point", R"({"a":1.})", false},
        {"unknown escape", R"({"a":"\x"})", false},
        {"integer beyond 64 bits", R"({"a":123456789012345678901234567890})", false},
    };
}

TEST(JsonDocumentTest, ReadsOnlyWhatQJsonDocumentTakesAndToTheSameValues)
{
    // Unread text only needs a missing root. Read text must also parse in QJsonDocument without
    // error, and the root must convert to an equal object or array, which is how repeated keys and
    // number kinds are compared.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const BLJsonDocument document(c.text);
        EXPECT_EQ(document.isRead(), c.read);
        if (!document.isRead()) {
            EXPECT_TRUE(document.root().isMissing());
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument reference = QJsonDocument::fromJson(c.text, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        const QJsonValue expected = reference.isObject() ? QJsonValue(reference.object()) : QJsonValue(reference.array());
        EXPECT_EQ(document.root().toJsonValue(), expected);
    }
}

TEST(JsonDocumentTest, NumbersComeOutAsQJsonDocumentHoldsThem)
{
    const BLJsonDocument document(R"({"id":9007199254740993,"big":9223372036854775808,"f":9.9,"w":1e5,"s":"7"})");
    ASSERT_TRUE(document.isRead());
    const BLJsonView root = document.root();
    EXPECT_EQ(root.value("id").scalarValue().toInteger(), 9007199254740993LL);
    // 9223372036854775808 is 2^63, one past the qint64 maximum, so it comes out as a double. 1e5
    // comes out whole and converts to 100000 rather than the -1 default.
    EXPECT_EQ(root.value("big").scalarValue(), QJsonValue(9223372036854775808.0));
    EXPECT_EQ(root.value("f").scalarValue(), QJsonValue(9.9));
    EXPECT_EQ(root.value("w").scalarValue().toInteger(-1), 100000);
    // Quoted digits stay text.
    EXPECT_EQ(root.value("s").scalarValue(), QJsonValue(QStringLiteral("7")));
}

TEST(JsonDocumentTest, ViewsOfAbsentAndNestedValues)
{
    const BLJsonDocument document(R"({"a":{"b":[1,{"c":null}]},"a2":2,"e":[]})");
    ASSERT_TRUE(document.isRead());
    const BLJsonView root = document.root();
    // Looking up a key on a number gives missing, not an error. The members of a number or an
    // empty array are at their end at once, and an object's scalar value is Undefined.
    EXPECT_TRUE(root.value("missing").isMissing());
    EXPECT_TRUE(root.value("a2").value("x").isMissing());
    EXPECT_EQ(root.value("a").value("b").kind(), BLJsonView::Kind::Array);
    EXPECT_TRUE(root.value("e").members().atEnd());
    EXPECT_TRUE(root.value("a2").members().atEnd());
    EXPECT_EQ(root.value("a2").scalarValue(), QJsonValue(2));
    EXPECT_EQ(root.value("a").scalarValue(), QJsonValue(QJsonValue::Undefined));

    QList<QByteArray> keys;
    // Members walk an object in text order; each key is copied into a QByteArray so it can be
    // compared.
    for (BLJsonView::Members member = root.members(); !member.atEnd(); member.next())
        keys.append(QByteArray(member.key().data(), qsizetype(member.key().size())));
    EXPECT_EQ(keys, (QList<QByteArray>{"a", "a2", "e"}));

    // Array elements have empty keys. The second element is the object holding c, whose null is
    // reported by isNull rather than as missing.
    BLJsonView::Members elements = root.value("a").value("b").members();
    ASSERT_FALSE(elements.atEnd());
    EXPECT_TRUE(elements.key().empty());
    elements.next();
    EXPECT_TRUE(elements.value().value("c").isNull());
    elements.next();
    EXPECT_TRUE(elements.atEnd());
}

} // namespace
