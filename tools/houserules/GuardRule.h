#pragma once
// The screen kit's guard rule (BLUI/README.md, "Answers"): an answer holds
// its object in a QPointer only when it may arrive after the object went.
// In BLUI this check flags a QPointer made of `this` (`QPointer<T> self(this)`,
// `[self = QPointer(this)]`) that a lambda captures when that lambda,
// directly or through a local it is stored in, is handed
//  - to an operation of a service the object owns, `m_service->op(...)` or
//    `service->op(...)` where the name was made `new XService(this)` in the
//    class's files or the function, and without `keepAlive(...)`: such a
//    service stops its requests when it goes, so `this` is safe;
//  - to `platform::dispatch::mainGuarded(...)`, which already drops the
//    call once its guard object is gone.
#include "tools/houserules/SourceText.h"
#include "tools/houserules/Violation.h"

#include <QList>

namespace houserules {

bool guardRuleAppliesTo(const QString& file);
// `classCode` is the bare code of every file of the object's class (its
// header and its sources), where its services are made.
QList<Violation> guardViolations(const QString& file, const SourceText& source, const QString& classCode);

} // namespace houserules
