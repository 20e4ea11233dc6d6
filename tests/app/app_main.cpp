// The window tests run on Qt's offscreen platform with the browser rendering in software;
// the environment may choose otherwise.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/dlg_web_open.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  zentrow::PrepareWebEngine();
  QApplication app(argc, argv);
  // Tests close main windows; the test program goes on.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
