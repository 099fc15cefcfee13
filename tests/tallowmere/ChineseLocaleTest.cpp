// Tallowmere started in a Chinese locale (run with LANG=zh_CN.UTF-8): its own texts, Qt's message
// box buttons and a camera's Chinese name are Chinese, drawn with real glyphs; the window and the
// message box are saved as PNG files (TALLOWMERE_SCREENSHOT_DIR, else the test's temporary folder).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGlyphRun>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTextLayout>
#include <cstdlib>

#include "TestSupport.h"
#include "tallowmere/CustomTableView.h"
#include "tallowmere/Localization.h"

namespace {

// Front door camera, in UTF-8 as the camera sends it.
const char kChineseName[] = "\xE5\x89\x8D\xE9\x97\xA8\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA";

QString ScreenshotPath(const char* name) {
  const char* dir = std::getenv("TALLOWMERE_SCREENSHOT_DIR");
  return QString::fromLocal8Bit(dir ? dir : ::testing::TempDir().c_str()) + QLatin1Char('/') +
         QString::fromLatin1(name);
}

// True when every character of text has a glyph in the fonts Qt picks for it (no empty boxes).
bool DrawnWithRealGlyphs(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.isEmpty()) return false;
  for (const QGlyphRun& run : runs)
    for (quint32 glyph : run.glyphIndexes())
      if (glyph == 0) return false;
  return true;
}

}  // namespace

TEST(ChineseLocale, MessageBoxButtonAndCameraNameAreChinese) {
  ASSERT_EQ(QLocale::system().name(), "zh_CN") << "run this test with LANG=zh_CN.UTF-8";
  ASSERT_EQ(CurrentDisplayLanguage(), DisplayLanguage::SimplifiedChinese);

  tt::Harness h(true, {}, [](ControllerServices& s) { s.showAlert = ControllerServices::Defaults().showAlert; });
  h.controller->mainWindow()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.controller->mainWindow()));
  tt::ReplyFields camera;
  camera.alias = kChineseName;
  h.deliver(tt::SearchReply(camera));

  CustomTableView* table = h.controller->cameraTable();
  const QString name = table->model()->data(table->model()->index(0, 0)).toString();
  EXPECT_EQ(name, QString::fromUtf8(kChineseName));
  EXPECT_TRUE(DrawnWithRealGlyphs(name, table->font()));
  const QString header = table->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_EQ(header, QString::fromUtf8("\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA"));
  EXPECT_TRUE(h.controller->mainWindow()->grab().save(ScreenshotPath("tallowmere-zh_CN-window.png"), "PNG"));

  QString text, button;
  bool glyphs = false;
  tt::WhenModal("alertPanel", [&](QWidget* w) {
    auto* box = static_cast<QMessageBox*>(w);
    text = box->text();
    button = box->button(QMessageBox::Ok)->text();
    glyphs = DrawnWithRealGlyphs(text + button, box->font());
    box->grab().save(ScreenshotPath("tallowmere-zh_CN-message.png"), "PNG");
    box->done(QMessageBox::Ok);
  });
  h.controller->AfxMessageBox(QStringLiteral("Socket Error !"));
  EXPECT_EQ(text, QString::fromUtf8("\xE7\xBD\x91\xE7\xBB\x9C\xE9\x80\x9A\xE8\xAE\xAF\xE9\x94\x99\xE8\xAF\xAF !"));
  EXPECT_EQ(button, QString::fromUtf8("\xE7\xA1\xAE\xE5\xAE\x9A"));
  EXPECT_TRUE(glyphs);
}
