// bemolive-devserver: the local stand-in of the live-broadcasting service.
// Its first line on stdout is "listening on http://HOST:PORT"; SIGTERM stops it.
#include "devserver/Server.h"
#include "devserver/ServerOptions.h"
#include "devserver/SignalWatcher.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bemolive-devserver"));
    // Watched from the start: a stop asked for while the database is
    // prepared ends the program cleanly once that step is whole.
    devserver::SignalWatcher stopSignals;
    bool stopRequested = false;
    QObject::connect(&stopSignals, &devserver::SignalWatcher::stopRequested, &app, [&] {
        stopRequested = true;
        QCoreApplication::quit();
    });

    QString error;
    const auto options = devserver::ServerOptions::parse(app.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    devserver::Server server(*options);
    if (!server.start(&error)) {
        std::fprintf(stderr, "bemolive-devserver: %s\n", qPrintable(error));
        return 1;
    }
    QCoreApplication::processEvents();
    if (stopRequested)
        return 0;

    std::printf("listening on %s\n", qPrintable(server.baseUrl().toString()));
    std::fflush(stdout);
    return app.exec();
}
