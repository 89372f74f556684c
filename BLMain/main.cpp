// The client process: one phone-sized window on the main run loop. Until
// the app shell exists it shows a base screen with its navigation bar.
//
//   bemolive [--profile DIR] [--automation PATH] [--quit-after-ms N]
#include "BLUI/Common/BLNavigationController.h"
#include "BLUI/Common/BLViewController.h"
#include "platform/Profile.h"
#include "platform/automation/AutomationServer.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QTimer>

namespace {

class BLStartViewController : public BLViewController {
    Q_OBJECT
public:
    void viewDidLoad() override
    {
        BLViewController::viewDidLoad();
        setLeftBackButtonHidden(true);
        addNavigation();
    }
};

// --quit-after-ms N (or =N): the run ends by itself, for smoke tests.
int quitAfterMs(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--quit-after-ms") && i + 1 < arguments.size())
            return arguments[i + 1].toInt();
        if (argument.startsWith(QStringLiteral("--quit-after-ms=")))
            return argument.section(QLatin1Char('='), 1).toInt();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bemolive"));
    platform::Profile::applyArguments(app.arguments());
    if (!platform::AutomationServer::openFromArguments(app.arguments()))
        return 2;

    platform::Window window;
    window.setRootViewController(new BLNavigationController(new BLStartViewController));
    window.makeKeyAndVisible();

    if (const int ms = quitAfterMs(app.arguments()); ms >= 0)
        QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "main.moc"
