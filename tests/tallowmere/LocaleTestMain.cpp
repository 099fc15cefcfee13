// GoogleTest entry point of the locale run: the language comes from the system locale, exactly as
// the program chooses it at start (ctest sets the locale of this run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <cstdlib>

#include "tallowmere/Localization.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  SetDisplayLanguageForLocale(QLocale::system());
  return RUN_ALL_TESTS();
}
