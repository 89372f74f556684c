#pragma once
// One breach of a house rule: where it is and what to do instead.
#include <QString>

namespace houserules {

struct Violation {
    QString file;  // relative to the checked root, with '/'
    int line = 0;  // 1-based
    QString rule;  // palette, timer, common-area, layer, guard
    QString text;

    // "file:line: rule: text", the shape compilers and editors jump to.
    QString report() const { return QStringLiteral("%1:%2: %3: %4").arg(file).arg(line).arg(rule, text); }

    friend bool operator==(const Violation&, const Violation&) = default;
};

} // namespace houserules
