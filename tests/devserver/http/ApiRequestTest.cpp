// The integers a request may carry: an optional minus sign and 1 to 18
// ASCII digits, as the API's pattern has always read them; anything else is
// refused as bad input.
#include "devserver/ApiError.h"
#include "devserver/ApiRequest.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(ApiRequestIntegers, AreReadAsThePatternReadsThem)
{
    const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,18}$"));
    const QString inputs[] = {
        "0", "-0", "7", "-42", "123456789012345678", "-123456789012345678", "1234567890123456789", "", "-", "--1",
        "+1", " 1", "1 ", "1a", "0x10", "1.0", "1e3", "12\n", "12\n\n", "\n", "-\n", "\n12", QString::fromUtf8("１２"),
        QString::fromUtf8("12\u0660"), "999999999999999999", "00000000000000000001"};
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        bool ok = false;
        const qint64 number = input.toLongLong(&ok);
        const bool accepted = ok && pattern.match(input).hasMatch();
        const devserver::ApiRequest request(QStringLiteral("/test"), {{QStringLiteral("n"), input}}, {}, {}, 0);
        if (accepted) {
            EXPECT_EQ(request.optionalInteger(QStringLiteral("n")), number);
        } else {
            EXPECT_THROW(request.optionalInteger(QStringLiteral("n")), devserver::ApiError);
        }
    }
    const devserver::ApiRequest empty(QStringLiteral("/test"), {}, {}, {}, 0);
    EXPECT_EQ(empty.optionalInteger(QStringLiteral("n")), std::nullopt);
}
