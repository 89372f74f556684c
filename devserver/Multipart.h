#pragma once
// A small strict reader of multipart/form-data bodies (Qt HttpServer has none).
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace devserver {

struct MultipartPart {
    QString name;                    // the form field name
    std::optional<QString> fileName; // present for file parts only
    QByteArray contentType;          // as sent; informational only
    QByteArray data;
};

class Multipart {
public:
    static constexpr int kMaxParts = 16;
    static constexpr int kMaxHeaderBytes = 1024;
    static constexpr int kMaxHeadersPerPart = 8;

    // The boundary of a "multipart/form-data; boundary=..." content type, or
    // nothing when the type is another one or the boundary is unusable.
    static std::optional<QByteArray> boundaryOf(const QByteArray& contentType);

    // Every part in order. Anything that does not follow the format (missing
    // delimiters, a part without a form-data name, oversized headers, too
    // many parts, text outside UTF-8) throws ApiError (bad input).
    static QList<MultipartPart> parse(const QByteArray& body, const QByteArray& boundary);

private:
    static MultipartPart parsePart(const QByteArray& part);
};

} // namespace devserver
