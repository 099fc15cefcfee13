// Tallowmere: lists the cameras on the local network and acts on one of them.
#include <QApplication>
#include <QLocale>
#include <QMainWindow>
#include <QSettings>

#include "tallowmere/AppController.h"
#include "tallowmere/Localization.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Tallowmere"));
  SetDisplayLanguageForLocale(QLocale::system());

  // The camera's administrator account name preset in the dialogs is a setting ("AdminUser").
  ControllerSettings settings;
  const QSettings stored(QStringLiteral("Tallowmere"), QStringLiteral("Tallowmere"));
  settings.adminUser =
      stored.value(QStringLiteral("AdminUser"), QString::fromStdString(settings.adminUser)).toString().toStdString();

  AppController controller(settings);
  application.setQuitOnLastWindowClosed(controller.applicationShouldTerminateAfterLastWindowClosed());
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &controller,
                   [&controller] { controller.applicationWillTerminate(); });
  controller.mainWindow()->show();
  controller.applicationDidFinishLaunching();
  return application.exec();
}
