#pragma once
// What the bodies of the requests under way may hold, shared by every link
// of the front end. Qt HttpServer keeps a body in memory until it is whole
// (twice over, while it arrives), so the bytes of all the bodies under way
// are bounded in all; and one address may hold only a part of the link cap
// with bodies under way, so that slow uploads never take every link:
//
//     if (!budget.startBody(address)) refuse(503);    // the address holds its share
//     if (!budget.hold(&held, declared)) refuse(503); // no room in all
//     ...                                             // the body is whole, or refused
//     budget.endBody(address, &held);
//
// A body of at most kUncountedBytes is not counted against the bytes: such
// bodies are bounded by the link cap already, and so a small form always
// gets in. Only bodies that span more than one read are counted at all: a
// request whose body arrives with its head holds nothing for long.
#include <QHash>
#include <QHostAddress>

namespace devserver {

class BodyBudget {
public:
    static constexpr qint64 kUncountedBytes = 64 * 1024;

    BodyBudget(qint64 maxHeldBytes, int maxBodiesPerAddress);

    // A body of this address is under way; false (nothing counted) when
    // the address has its share under way already.
    bool startBody(const QHostAddress& address);
    // Grows what one body holds (*held) to bytes; false (nothing taken)
    // when that does not fit.
    bool hold(qint64* held, qint64 bytes);
    // The body is whole or gone: its address and its bytes are free.
    void endBody(const QHostAddress& address, qint64* held);

    qint64 heldBytes() const { return m_held; }

private:
    qint64 m_maxHeld;
    int m_maxPerAddress;
    qint64 m_held = 0;
    QHash<QHostAddress, int> m_bodies;
};

} // namespace devserver
