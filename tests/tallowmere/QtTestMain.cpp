// GoogleTest entry point for the Tallowmere tests: a headless QApplication exists for every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tallowmere/Localization.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  SetDisplayLanguage(DisplayLanguage::English);
  return RUN_ALL_TESTS();
}
