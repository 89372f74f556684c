#pragma once
// The client's command line:
//
//   bemolive [--profile DIR] [--open-url URL] [--automation PATH] [--quit-after-ms N]
//
// Each option also takes the --name=value form. Anything else is an error:
// parse() then gives a one-line reason and the client ends with a non-zero
// exit code.
#include <QString>
#include <QStringList>

struct BLCommandLine {
    QString profile;       // empty: BL_PROFILE_DIR or the default folder
    QString openUrl;       // a URL to hand to the application at launch
    QString automation;    // the automation channel's socket path
    int quitAfterMs = -1;  // the run ends by itself (smoke tests)
    QString error;         // set when the command line is not understood

    // arguments: as QCoreApplication::arguments() gives them (program first).
    static BLCommandLine parse(const QStringList& arguments);
};
