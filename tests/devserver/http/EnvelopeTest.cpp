// An answer whose body was encoded ahead (a kept feed page) is the same
// bytes as the answer encoded whole.
#include "devserver/Envelope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using devserver::Envelope;

namespace {

QByteArray withoutTime(const QByteArray& envelope)
{
    // Each "time":digits field becomes "time":0, so two envelopes built at different moments
    // compare by everything else.
    static const QRegularExpression time(R"("time":\d+)");
    return QString::fromUtf8(envelope).replace(time, QStringLiteral("\"time\":0")).toUtf8();
}

} // namespace

TEST(Envelope, ABodyEncodedAheadGivesTheSameBytes)
{
    // The values cover the encoding edge cases: quotes, control characters and U+2028 in a string,
    // fractional, huge, denormal and 2^53 numbers, false, an empty string and null.
    const QJsonObject room{{"roomId", 11}, {"title", QString::fromUtf8("一颗硬萌的\"心\"\n\t\u2028")}, {"price", 9.9},
                           {"diamonds", 0.1}, {"huge", 1e21}, {"exact", qint64(1) << 53}, {"paid", false},
                           {"videoUrl", QString()}, {"pushFlow", QJsonValue()}, {"tiny", 5e-324}};
    const QJsonObject page{{"pageNo", 1}, {"pageSize", 20},
                           {"data", QJsonArray{QJsonObject{{"paid", true}, {"userResp", QJsonObject{{"id", 7}}}, {"roomResq", room}},
                                               QJsonObject{}, QJsonArray{}}}};
    const QJsonValue bodies[] = {page, QJsonObject{}, QJsonArray{}, QJsonArray{room, 1, "a", true}};
    for (const QJsonValue& body : bodies) {
        // QJsonDocument takes either an object or an array, so the body is encoded compactly
        // through whichever one it holds.
        const QByteArray encoded = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                                   : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        // The envelope built from pre-encoded body bytes must equal the one built from the JSON
        // value, for each body.
        EXPECT_EQ(withoutTime(Envelope::encodeWithBody(200, QString::fromUtf8("成功"), encoded)),
                  withoutTime(Envelope::encode(200, QString::fromUtf8("成功"), body)));
    }
}
