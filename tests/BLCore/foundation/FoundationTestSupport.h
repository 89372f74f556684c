#pragma once
// A fresh profile folder for one test, and the previous one back after it.
#include <QString>
#include <QTemporaryDir>

#include <ostream>

#include "platform/Profile.h"
#include "support/ScopedEnv.h"

namespace bltest {

class ScopedProfile {
public:
    ScopedProfile()
        : m_previous(platform::Profile::directory())
    {
        platform::Profile::setDirectory(m_dir.path());
    }
    ~ScopedProfile() { platform::Profile::setDirectory(m_previous); }
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

} // namespace bltest

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
