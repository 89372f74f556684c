#pragma once
// The screenshots of a tour: each grab of a client's window is saved as
// NN-role-screen.png in one folder under the build folder, and a line of
// the index (index.tsv there) says the step, the role, the screen and the
// main texts it showed. The screen and its texts come from the client's
// "screens" hook, so the index says what the user saw, not what the test
// expected.
//
//   e2etest::ScreenIndex shots(QStringLiteral("tour-screens"));
//   shots.grab(client, QStringLiteral("A"), QStringLiteral("first login"));
#include <QString>
#include <QStringList>

namespace e2etest {

class ClientProcess;

class ScreenIndex {
public:
    // Empties the folder (under the build folder) first.
    explicit ScreenIndex(const QString& folderName);

    struct Shot {
        QString path;   // empty when the grab failed
        QString screen; // the class of the screen shown
        QStringList texts;
    };
    // Grabs the client's window now.
    Shot grab(ClientProcess& client, const QString& role, const QString& step);

    QString folder() const { return m_folder; }
    int count() const { return m_count; }

private:
    void appendToIndex(const QString& step, const QString& role, const Shot& shot);

    QString m_folder;
    int m_count = 0;
};

} // namespace e2etest
