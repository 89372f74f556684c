#pragma once
// A JSON text read in place by a fast validating parser, for answers large
// enough that building a QJsonDocument shows (the home feed):
//
//     const BLJsonDocument document(body);
//     if (!document.isRead())
//         ... // decide with QJsonDocument::fromJson, as for any other answer
//     const BLJsonView b = document.root().value("b");
//
// It is read only when the text is valid JSON exactly as QJsonDocument sees
// it. Whatever the parser refuses leaves it unread, QJsonDocument's lax
// forms included (a lone surrogate escape, a raw control character in a
// text, "1.", a byte order mark): the caller then asks QJsonDocument, which
// keeps the last word on what is JSON. A number that underflows to zero,
// which the parser takes and QJsonDocument refuses, leaves it unread too,
// and so does a byte order mark anywhere (QJsonDocument drops one that
// opens a text).
// The views it hands out live as long as the document; it is not copied
// and is used on one thread.
#include <QByteArray>

#include <memory>

#include "BLCore/BLJsonView.h"

class BLJsonDocument {
public:
    explicit BLJsonDocument(const QByteArray& json);
    ~BLJsonDocument();
    BLJsonDocument(const BLJsonDocument&) = delete;
    BLJsonDocument& operator=(const BLJsonDocument&) = delete;

    bool isRead() const { return m_read; }
    // The top value; a missing view when the text was not read.
    BLJsonView root() const;

private:
    struct Parsed;
    std::unique_ptr<Parsed> m_parsed;
    bool m_read = false;
};
