#include "tools/houserules/GuardRule.h"

#include <QRegularExpression>

#include <algorithm>

namespace houserules {

namespace {

// `QPointer<T> self(this)`, `QPointer<T> self = this`, `auto self = QPointer(this)`,
// or the same as a lambda's init-capture, `[self = QPointer<T>(this)]`.
const QRegularExpression& guardDeclaration()
{
    static const QRegularExpression declaration(QStringLiteral(
        "\\bQPointer\\s*(?:<[^;{}()]*>)?\\s*(\\w+)\\s*(?:\\(\\s*this\\s*\\)|\\{\\s*this\\s*\\}|=\\s*this\\b)"
        "|\\b(\\w+)\\s*=\\s*QPointer\\s*(?:<[^;{}()]*>)?\\s*[({]\\s*this\\s*[)}]"));
    return declaration;
}

// The opening bracket that is still open at `position` ('(', '[' or '{'),
// unless a ';' comes first: the call, lambda introducer or block the
// position stands in. -1 when none.
qsizetype openBracketBefore(const QString& bare, qsizetype position)
{
    int depth = 0;
    for (qsizetype i = position - 1; i >= 0; --i) {
        const QChar c = bare[i];
        if (c == u')' || c == u']' || c == u'}') {
            ++depth;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            if (depth == 0)
                return i;
            --depth;
        } else if (c == u';' && depth == 0) {
            return -1;
        }
    }
    return -1;
}

// The code before `position` on its statement, with spaces only where
// two words meet: "keepAlive(m_service)->followUser".
QString calleeBefore(const QString& bare, qsizetype position)
{
    qsizetype start = position;
    int depth = 0;
    while (start > 0) {
        const QChar c = bare[start - 1];
        if (c == u')')
            ++depth;
        else if (c == u'(' && depth > 0)
            --depth;
        else if (depth == 0 && (c == u';' || c == u'{' || c == u'}' || c == u'(' || c == u','))
            break;
        --start;
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression aroundPunctuation(QStringLiteral(" ?([^\\w ]) ?"));
    return bare.mid(start, position - start).replace(spaces, QStringLiteral(" ")).trimmed().replace(aroundPunctuation, QStringLiteral("\\1"));
}

struct Handing {
    qsizetype call = -1;  // the '(' of the call the lambda is an argument of
    QString callee;
};

// The call a value at `position` is handed to, looking through std::move.
Handing handingAt(const QString& bare, qsizetype position)
{
    static const QRegularExpression passThrough(QStringLiteral("(?:^|[^\\w:])(?:std::)?(?:move|forward<[^<>]*>)$"));
    qsizetype at = position;
    while (true) {
        const qsizetype open = openBracketBefore(bare, at);
        if (open < 0 || bare[open] != u'(')
            return {};
        const QString callee = calleeBefore(bare, open);
        if (!passThrough.match(callee).hasMatch())
            return {open, callee};
        at = open;
        while (at > 0 && (bare[at - 1].isLetterOrNumber() || bare[at - 1] == u'_' || bare[at - 1] == u':'
                          || bare[at - 1] == u'<' || bare[at - 1] == u'>' || bare[at - 1].isSpace()))
            --at;
    }
}

// The services an object owns: `m_x = new XService(this)` (or made so in a
// constructor's list) in the class's files, and `x = new XService(this)`
// declared in a block that holds `position`.
bool isOwnedService(const QString& name, const SourceText& source, qsizetype position, const QString& classCode)
{
    const QString made = QStringLiteral("\\b%1\\s*(?:=|\\(|\\{)\\s*new\\s+\\w*Service\\s*[({]\\s*this\\s*[)}]")
                             .arg(QRegularExpression::escape(name));
    const QRegularExpression making(made);
    if (name.startsWith(QLatin1String("m_")))
        return making.match(classCode).hasMatch() || making.match(source.bare()).hasMatch();
    for (auto it = making.globalMatch(source.bare()); it.hasNext();) {
        const qsizetype declared = it.next().capturedStart();
        const qsizetype block = source.enclosingBlock(declared);
        if (declared < position && block >= 0 && position < source.closing(block))
            return true;
    }
    return false;
}

// Why a guard handed to this call is one the rule says not to write, or
// empty when the call may answer after the object went.
QString needlessGuardReason(const Handing& handing, const SourceText& source, const QString& classCode)
{
    static const QRegularExpression guarded(QStringLiteral("(?:^|[^\\w])mainGuarded$"));
    static const QRegularExpression onMember(QStringLiteral("(?:^|[^\\w.>:)])(\\w+)(?:\\.data\\(\\)|\\.get\\(\\))?->\\w+$"));
    static const QRegularExpression onNewChild(QStringLiteral("\\(new (\\w*Service)\\(this\\)\\)->\\w+$"));
    if (guarded.match(handing.callee).hasMatch())
        return QStringLiteral("a completion inside platform::dispatch::mainGuarded, which already drops it once its "
                              "guard object is gone: capture this");
    if (const QRegularExpressionMatch child = onNewChild.match(handing.callee); child.hasMatch())
        return QStringLiteral("an answer of a %1 made as a child of this object, which stops its requests when it "
                              "goes: capture this, or keepAlive(...) for an answer that must outlive the object")
            .arg(child.captured(1));
    if (const QRegularExpressionMatch member = onMember.match(handing.callee);
        member.hasMatch() && isOwnedService(member.captured(1), source, handing.call, classCode))
        return QStringLiteral("an answer of %1, a service this object owns, which stops its requests when it goes: "
                              "capture this, or keepAlive(%1) for an answer that must outlive the object")
            .arg(member.captured(1));
    return {};
}

bool capturesName(const QString& captureList, const QString& name)
{
    const QRegularExpression capture(QStringLiteral("^(?:&?%1|\\w+\\s*=\\s*(?:std::move\\s*\\(\\s*)?%1\\s*\\)?)$")
                                         .arg(QRegularExpression::escape(name)));
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= captureList.size(); ++i) {
        const QChar c = i < captureList.size() ? captureList[i] : QChar(u',');
        if (c == u'(' || c == u'{' || c == u'<')
            ++depth;
        else if (c == u')' || c == u'}' || c == u'>')
            --depth;
        else if (c == u',' && depth <= 0) {
            if (capture.match(captureList.mid(start, i - start).trimmed()).hasMatch())
                return true;
            start = i + 1;
        }
    }
    return false;
}

// The lambdas at and after `from`, before `to`, that capture `name`: the
// positions of their '['.
QList<qsizetype> lambdasCapturing(const SourceText& source, const QString& name, qsizetype from, qsizetype to)
{
    static const QRegularExpression introducer(QStringLiteral("\\[([^\\[\\];]*)\\]\\s*(?:\\(|\\{|mutable\\b|->)"));
    QList<qsizetype> found;
    const QString& bare = source.bare();
    for (auto it = introducer.globalMatch(bare, from); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() >= to)
            break;
        if (capturesName(match.captured(1), name))
            found.append(match.capturedStart());
    }
    return found;
}

// The calls a lambda is handed to: the call it is an argument of, or,
// when it is stored in a local first (`auto answer = [self](...) {...};`),
// the calls that local is handed to before `to`.
QList<Handing> handingsOf(const SourceText& source, qsizetype lambda, qsizetype to)
{
    const QString& bare = source.bare();
    if (const Handing direct = handingAt(bare, lambda); direct.call >= 0)
        return {direct};
    static const QRegularExpression storedIn(QStringLiteral("(?:^|[^=!<>+\\-*/%&|^])=\\s*$"));
    static const QRegularExpression localName(QStringLiteral("(\\w+)\\s*=\\s*$"));
    const QString before = bare.mid(std::max<qsizetype>(0, lambda - 200), std::min<qsizetype>(lambda, 200));
    const QRegularExpressionMatch local = localName.match(before);
    if (!storedIn.match(before).hasMatch() || !local.hasMatch())
        return {};
    QList<Handing> handings;
    const qsizetype end = source.closing(lambda);
    const QRegularExpression use(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(local.captured(1))));
    for (auto it = use.globalMatch(bare, end < 0 ? lambda : end); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        if (at >= to)
            break;
        if (const Handing handing = handingAt(bare, at); handing.call >= 0)
            handings.append(handing);
    }
    return handings;
}

} // namespace

bool guardRuleAppliesTo(const QString& file)
{
    return file.startsWith(QLatin1String("BLUI/"));
}

QList<Violation> guardViolations(const QString& file, const SourceText& source, const QString& classCode)
{
    QList<Violation> found;
    const QString& bare = source.bare();
    for (auto it = guardDeclaration().globalMatch(bare); it.hasNext();) {
        const QRegularExpressionMatch declaration = it.next();
        const QString name = declaration.captured(1).isEmpty() ? declaration.captured(2) : declaration.captured(1);
        const qsizetype at = declaration.capturedStart();
        const qsizetype open = openBracketBefore(bare, at);
        QList<qsizetype> lambdas;
        qsizetype scopeEnd = bare.size();
        if (open >= 0 && bare[open] == u'[') {
            // An init-capture: the guard belongs to this one lambda.
            lambdas.append(open);
            const qsizetype block = source.enclosingBlock(open);
            scopeEnd = block < 0 ? bare.size() : source.closing(block);
        } else {
            const qsizetype block = source.enclosingBlock(at);
            if (block < 0)
                continue;
            scopeEnd = source.closing(block);
            if (scopeEnd < 0)
                scopeEnd = bare.size();
            lambdas = lambdasCapturing(source, name, declaration.capturedEnd(), scopeEnd);
        }
        for (const qsizetype lambda : lambdas) {
            for (const Handing& handing : handingsOf(source, lambda, scopeEnd)) {
                const QString reason = needlessGuardReason(handing, source, classCode);
                if (reason.isEmpty())
                    continue;
                found.append({file, source.lineAt(lambda), QStringLiteral("guard"),
                              QStringLiteral("'%1' guards %2").arg(name, reason)});
                break;
            }
        }
    }
    return found;
}

} // namespace houserules
