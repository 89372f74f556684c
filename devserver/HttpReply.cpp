/*
 * Turns an HttpReply into the bytes sent on the link. The head holds a status line with its reason
 * phrase, then Content-Type and Content-Length, then the reply's own headers in order, and a close
 * notice when asked.
 */
#include "devserver/HttpReply.h"

namespace devserver {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    // Any status not listed above, including one outside the service's own set, gets "Bad Request"
    // as its phrase.
    default:
        return "Bad Request";
    }
}

QByteArray encodeReply(const HttpReply& reply, bool close)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
        + "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " + QByteArray::number(reply.body.size())
        + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    // The empty line ends the head, and the body follows unchanged, so its size always matches
    // Content-Length (a body of "{}" gives 2).
    return head + "\r\n" + reply.body;
}

} // namespace devserver
