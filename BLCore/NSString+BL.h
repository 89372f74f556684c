#pragma once
// Value helpers on strings: digests, escaping, JSON text, trimming, the
// mobile-number test and the fixed count and clock texts. Stateless, no
// logging, safe from any thread; bad input yields the empty or absent
// result named per function.
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QSizeF>
#include <QString>

#include <optional>

namespace BLString {

// MD5 of the UTF-8 bytes (up to the first zero byte) as 32 lower-case hex
// digits; empty when the text has no UTF-8 form (an unpaired surrogate).
QString md5String(const QString& text);
// SHA-1 of the UTF-8 bytes as 40 lower-case hex digits.
QString shaString(const QString& text);

// Standard Base64 with padding, no line breaks, of the UTF-8 bytes.
QString base64EncodeToString(const QString& text);
QByteArray base64EncodeToData(const QString& text);
// Absent when the text is not strict Base64 (no character is skipped) or,
// for the string form, when the bytes are not UTF-8.
std::optional<QString> base64DecodeToString(const QString& text);
std::optional<QByteArray> base64DecodeToData(const QString& text);

// The bytes as UTF-8 text; absent when any byte sequence is not UTF-8
// (never replaced by U+FFFD).
std::optional<QString> strictUtf8(const QByteArray& bytes);

// Every UTF-8 byte other than A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
QString urlEncode(const QString& text);
// Percent escapes replaced ("+" stays "+"); absent when the escapes are
// malformed or do not form UTF-8.
std::optional<QString> urlDecode(const QString& text);

// The JSON object or array the text holds; absent otherwise.
std::optional<QJsonValue> dictionary(const QString& text);

// Literal, case-sensitive containment. An empty needle is not contained.
bool isContain(const QString& text, const QString& part);

// White space and line breaks cut at both ends ("" for an empty text).
QString trimStringReturnEmptyStringIfNil(const QString& text);
// Every U+0020 removed, then trimmed as above.
QString trimAllSpaceForString(const QString& text);

// One integer from the start (leading white space and a sign allowed) and
// nothing after it.
bool isNSStringPureNumber(const QString& text);
// Every run of ASCII digits, concatenated in order.
QString extractNumberFromString(const QString& text);
// Mainland mobile numbers: 13x, 15x (x≠4), 171/173/176/177/178, 18x and
// 170x (x not 3, 4, 6), eleven digits in all.
bool isValidateMobileNumber(const QString& text);

// The size of the text in the system font of that point size, wrapped at
// maxWidth with unbounded height. Needs a QGuiApplication.
QSizeF sizeWithSystemFontOfSize(const QString& text, double fontSize, double maxWidth);

// The local date the text holds in the given pattern (platform pattern
// letters, translated by BLDate::qtPattern); absent when it does not parse.
std::optional<QDateTime> dateFromStringWithFormatter(const QString& text, const QString& pattern);

// Removes CR, LF, backslash, tab and vertical tab, skipping the character
// that moves into a removed one's place (so "\\\\" keeps one backslash).
QString trimTransferString(const QString& text);

// A time in milliseconds since 1970 in the given pattern, local time zone;
// empty for a value that is no date (NaN, out of range).
QString stringWithTime(double milliseconds, const QString& pattern);
// "HH:MM:SS" of whole seconds; hours grow past two digits; <= 0 gives
// "00:00:00".
QString timeStringForTimeInterval(qint64 seconds);
// Plain decimal below 100000, else "%.1f万" of count / 10000.
QString stringWithCount(qint64 count);
// The longest start of the text of at most `length` UTF-16 units that ends
// on a character boundary: a text limit never splits a character (a
// surrogate pair, an emoji sequence, a base with its marks).
QString cutAtCharacterBoundary(const QString& text, int length);

} // namespace BLString
