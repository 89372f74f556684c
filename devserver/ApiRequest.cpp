/*
 * Typed readers over one request's decoded fields. optionalText is the base that every other
 * reader goes through: text and integer turn a missing field into a refusal, and integer and
 * number add a check of the spelling on top of Qt's conversion. Every refusal is an ApiError with
 * the bad-input code that names the field.
 */
#include "devserver/ApiRequest.h"

#include "devserver/ApiError.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace devserver {

namespace {

// True for an optional '-' and 1 to 18 ASCII digits, which may be followed
// by one final line feed (as a regular expression's '$' allows): the
// integers the API takes. Checked by hand: it runs for every number of
// every request.
bool apiRequestIsWholeNumber(QStringView text)
{
    // Dropping one final line feed lets "42\n" pass like "42". Only one is dropped, so "42\n\n"
    // still fails on the digit test.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.startsWith(QLatin1Char('-')))
        text = text.sliced(1);
    // Eighteen digits keep every accepted value inside qint64, since eighteen nines is below 2^63.
    // A lone "-" or an empty text fails here.
    if (text.isEmpty() || text.size() > 18)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

ApiRequest::ApiRequest(QString path, QHash<QString, QString> fields, QList<MultipartPart> files, QByteArray token,
                       qint64 user, QString clientAddress, QByteArray deviceKey)
    : m_path(std::move(path)), m_fields(std::move(fields)), m_files(std::move(files)), m_token(std::move(token)),
      m_user(user), m_clientAddress(std::move(clientAddress)), m_deviceKey(std::move(deviceKey))
{
}

QString ApiRequest::addressText(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4).toString() : address.toString();
}

std::optional<QString> ApiRequest::optionalText(const QString& name, int maxLength) const
{
    const auto it = m_fields.find(name);
    if (it == m_fields.end())
        return std::nullopt;
    // Length is counted in UTF-16 units. A longer value is refused, never cut, and a present empty
    // value passes.
    if (it->size() > maxLength)
        throw ApiError(Code::BadInput, QStringLiteral("参数过长：%1").arg(name));
    return *it;
}

QString ApiRequest::text(const QString& name, int maxLength) const
{
    const auto value = optionalText(name, maxLength);
    if (!value)
        throw ApiError(Code::BadInput, QStringLiteral("缺少参数：%1").arg(name));
    return *value;
}

std::optional<qint64> ApiRequest::optionalInteger(const QString& name) const
{
    const auto value = optionalText(name, 32);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 number = value->toLongLong(&ok);
    // Both checks must pass: the conversion gives the value, and the hand check limits which
    // spellings are accepted.
    if (!ok || !apiRequestIsWholeNumber(*value))
        throw ApiError::badInput(name);
    return number;
}

qint64 ApiRequest::integer(const QString& name) const
{
    const auto value = optionalInteger(name);
    if (!value)
        throw ApiError(Code::BadInput, QStringLiteral("缺少参数：%1").arg(name));
    return *value;
}

double ApiRequest::number(const QString& name) const
{
    const QString value = text(name, 32);
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,12}(\\.[0-9]{1,12})?$"));
    bool ok = false;
    const double result = value.toDouble(&ok);
    if (!ok || !std::isfinite(result) || !pattern.match(value).hasMatch())
        throw ApiError::badInput(name);
    return result;
}

QList<MultipartPart> ApiRequest::files(const QString& name) const
{
    QList<MultipartPart> found;
    for (const MultipartPart& part : m_files) {
        if (part.name == name)
            found.append(part);
    }
    return found;
}

void ApiRequest::acceptFilesOnly(const QStringList& names) const
{
    // The first part under a name outside the list refuses the whole request. A request with no
    // file parts passes.
    for (const MultipartPart& part : m_files) {
        if (!names.contains(part.name))
            throw ApiError(Code::BadInput, QStringLiteral("不支持的上传字段：%1").arg(part.name));
    }
}

void ApiRequest::requireSelf(qint64 id, const QString& field) const
{
    if (id != m_user)
        throw ApiError(Code::Forbidden, QStringLiteral("不能代替其他用户操作（%1）").arg(field));
}

} // namespace devserver
