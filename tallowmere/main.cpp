// Tallowmere: lists the cameras on the local network and acts on one of them.
#include <QApplication>
#include <QLocale>
#include <QMainWindow>

#include "tallowmere/AppController.h"
#include "tallowmere/Localization.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Tallowmere"));
  SetDisplayLanguage(LanguageForLocale(QLocale::system().name()));

  AppController controller;
  application.setQuitOnLastWindowClosed(controller.applicationShouldTerminateAfterLastWindowClosed());
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &controller,
                   [&controller] { controller.applicationWillTerminate(); });
  controller.mainWindow()->show();
  controller.applicationDidFinishLaunching();
  return application.exec();
}
