/*
 * Parses multipart/form-data bodies strictly. boundaryOf() takes the boundary from the content
 * type, and parse() walks the body from delimiter to delimiter, handing each part to parsePart().
 * parsePart() splits the headers from the data and reads the Content-Disposition with
 * parseDisposition(). Every fault throws the same bad-input ApiError from malformedMultipart(), so
 * a caller never sees a partial result.
 */
#include "devserver/Multipart.h"

#include "devserver/ApiError.h"

#include <QStringDecoder>

namespace devserver {

namespace {

ApiError malformedMultipart()
{
    return ApiError(Code::BadInput, QStringLiteral("上传格式错误"));
}

QString utf8(const QByteArray& bytes)
{
    // Bytes that are not valid UTF-8 throw rather than turn into replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw malformedMultipart();
    return text;
}

bool isBoundaryChar(char c)
{
    // RFC 2046 bchars, without the space (which may not end a boundary anyway).
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
        || QByteArrayView("'()+_,-./:=?").contains(c);
}

// Splits "form-data; name=\"a\"; filename=\"b\"" into its type and parameters.
// Quoted values may contain ';'; a backslash escapes the next character.
struct Disposition {
    QByteArray type;
    QList<QPair<QByteArray, QByteArray>> params;
};

// Takes the type up to the first ';', then key=value pairs with each key lowercased; a value is
// either quoted, with backslash escapes, or runs to the next ';' and is trimmed. A parameter
// without '=' or with an empty key throws, as does an unclosed quote.
Disposition parseDisposition(const QByteArray& value)
{
    Disposition result;
    qsizetype i = 0;
    const qsizetype n = value.size();
    auto skipSpaces = [&] {
        while (i < n && (value[i] == ' ' || value[i] == '\t'))
            ++i;
    };
    skipSpaces();
    const qsizetype typeStart = i;
    while (i < n && value[i] != ';')
        ++i;
    result.type = value.mid(typeStart, i - typeStart).trimmed().toLower();
    while (i < n) {
        ++i; // the ';'
        skipSpaces();
        const qsizetype keyStart = i;
        while (i < n && value[i] != '=' && value[i] != ';')
            ++i;
        const QByteArray key = value.mid(keyStart, i - keyStart).trimmed().toLower();
        if (i >= n || value[i] != '=' || key.isEmpty())
            throw malformedMultipart();
        ++i; // the '='
        skipSpaces();
        QByteArray param;
        if (i < n && value[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = value[i++];
                // A backslash as the last byte is taken literally and leaves the quote unclosed.
                if (c == '\\' && i < n) {
                    param.append(value[i++]);
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    param.append(c);
                }
            }
            if (!closed)
                throw malformedMultipart();
            skipSpaces();
            // After the closing quote, only spaces may come before the next ';'.
            if (i < n && value[i] != ';')
                throw malformedMultipart();
        } else {
            const qsizetype start = i;
            while (i < n && value[i] != ';')
                ++i;
            param = value.mid(start, i - start).trimmed();
        }
        result.params.append({key, param});
    }
    return result;
}

} // namespace

std::optional<QByteArray> Multipart::boundaryOf(const QByteArray& contentType)
{
    const QList<QByteArray> pieces = contentType.split(';');
    if (pieces.isEmpty() || pieces.first().trimmed().toLower() != "multipart/form-data")
        return std::nullopt;
    for (qsizetype p = 1; p < pieces.size(); ++p) {
        const QByteArray piece = pieces[p].trimmed();
        if (!piece.toLower().startsWith("boundary="))
            continue;
        // 9 is the length of "boundary=".
        QByteArray boundary = piece.mid(9);
        if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);
        // A boundary that is empty or longer than 70 characters is refused, the limit RFC 2046
        // sets.
        if (boundary.isEmpty() || boundary.size() > 70)
            return std::nullopt;
        for (char c : boundary) {
            if (!isBoundaryChar(c))
                return std::nullopt;
        }
        return boundary;
    }
    return std::nullopt;
}

QList<MultipartPart> Multipart::parse(const QByteArray& body, const QByteArray& boundary)
{
    const QByteArray dashBoundary = "--" + boundary;
    // The CRLF before each later boundary belongs to the delimiter, so it is not part of the
    // previous part's data.
    const QByteArray delimiter = "\r\n" + dashBoundary;
    QList<MultipartPart> parts;

    // The body opens with the first boundary line; no preamble is accepted.
    if (!body.startsWith(dashBoundary))
        throw malformedMultipart();
    qsizetype pos = dashBoundary.size();
    for (;;) {
        // After each boundary comes either "--" (the closing one) or CRLF and a part.
        if (body.mid(pos, 2) == "--")
            break; // the closing delimiter; whatever follows is an epilogue
        if (body.mid(pos, 2) != "\r\n")
            throw malformedMultipart();
        pos += 2;
        // The part runs to the next delimiter; a body without one after its last part throws.
        const qsizetype end = body.indexOf(delimiter, pos);
        if (end < 0)
            throw malformedMultipart();
        // Checked before the append, so a seventeenth part throws.
        if (parts.size() >= kMaxParts)
            throw malformedMultipart();
        parts.append(parsePart(body.mid(pos, end - pos)));
        pos = end + delimiter.size();
    }
    return parts;
}

MultipartPart Multipart::parsePart(const QByteArray& part)
{
    // A part must hold the blank line that ends its headers, found within kMaxHeaderBytes bytes.
    const qsizetype headerEnd = part.indexOf("\r\n\r\n");
    if (headerEnd < 0 || headerEnd > kMaxHeaderBytes)
        throw malformedMultipart();
    MultipartPart result;
    result.data = part.mid(headerEnd + 4);

    bool haveDisposition = false;
    const QList<QByteArray> lines = part.left(headerEnd).split('\n');
    if (lines.size() > kMaxHeadersPerPart)
        throw malformedMultipart();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Header lines end in "\r\n"; the last one lost its ending to the split.
        QByteArray line = lines[index];
        // Every header line but the last must end in CRLF; a bare LF, or a CR inside a line,
        // throws.
        if (index + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                throw malformedMultipart();
            line.chop(1);
        }
        if (line.contains('\r'))
            throw malformedMultipart();
        const qsizetype colon = line.indexOf(':');
        // A colon at index 0 leaves no header name.
        if (colon <= 0)
            throw malformedMultipart();
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            if (haveDisposition)
                throw malformedMultipart();
            haveDisposition = true;
            const Disposition disposition = parseDisposition(value);
            if (disposition.type != "form-data")
                throw malformedMultipart();
            bool haveName = false;
            for (const auto& [key, param] : disposition.params) {
                if (key == "name") {
                    if (haveName)
                        throw malformedMultipart();
                    haveName = true;
                    result.name = utf8(param);
                } else if (key == "filename") {
                    // A second filename throws, like a second name; other parameters are ignored.
                    if (result.fileName)
                        throw malformedMultipart();
                    result.fileName = utf8(param);
                }
            }
            if (!haveName || result.name.isEmpty())
                throw malformedMultipart();
        } else if (name == "content-type") {
            // Kept as sent; any other header is ignored.
            result.contentType = value;
        }
    }
    if (!haveDisposition)
        throw malformedMultipart();
    return result;
}

} // namespace devserver
