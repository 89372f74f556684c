#pragma once
// The client's command line:
//
//   bemolive [--profile DIR] [--open-url URL] [--automation PATH] [--quit-after-ms N]
//            [--remote-notification JSON]
//
// Each option also takes the --name=value form. Anything else is an error:
// parse() then gives a one-line reason and the client ends with a non-zero
// exit code.
#include <QString>
#include <QVariantMap>
#include <QStringList>

struct BLCommandLine {
    QString profile;       // empty: BL_PROFILE_DIR or the default folder
    QString openUrl;       // a URL to hand to the application at launch
    QString automation;    // the automation channel's socket path
    int quitAfterMs = -1;  // the run ends by itself (smoke tests)
    // The payload of the remote notification the user launched the
    // application from (a JSON object); empty for a plain launch.
    QVariantMap remoteNotification;
    QString error;         // set when the command line is not understood

    // arguments: as QCoreApplication::arguments() gives them (program first).
    static BLCommandLine parse(const QStringList& arguments);
};
