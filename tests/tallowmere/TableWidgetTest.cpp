// The main window driven offscreen: double-click decisions, the context menu and its commands, the
// basic properties dialog, and the pause of search, ageing and socket while any modal run is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "TestSupport.h"
#include "tallowmere/CustomTableView.h"
#include "tallowmere/Localization.h"
#include "tallowmere/RunLoopGate.h"
#include "tallowmere/language.h"

using tt::Harness;

namespace {

// Three cameras: row 0 with a web UI, row 1 without, row 2 outside the subnet.
void AddThreeCameras(Harness& h) {
  tt::ReplyFields web;
  web.sysver[0] = 9;
  tt::ReplyFields noWeb;
  noWeb.id = "CAM0002";
  noWeb.alias = "Door";
  std::fill(std::begin(noWeb.appver), std::end(noWeb.appver), 0);
  tt::ReplyFields away;
  away.id = "CAM0003";
  away.ip = "10.1.1.9";
  away.mask = "255.0.0.0";
  away.gateway = "10.1.1.1";
  for (const auto& s : {web, noWeb, away}) h.deliver(tt::SearchReply(s));
}

// The point is in viewport coordinates, which is why the mouse helpers and events below go to
// table->viewport() and not to the table.
QPoint RowPoint(CustomTableView* table, int row) { return table->visualRect(table->model()->index(row, 0)).center(); }

// The plain click comes first, as with a real mouse, because the double-click handler works on the
// selected row.
void DoubleClickRow(CustomTableView* table, int row) {
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, RowPoint(table, row));
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, RowPoint(table, row));
}

// Appends to enabled without clearing it, so a caller that reuses the vector must empty it between
// two menus.
QStringList MenuTexts(QMenu* menu, std::vector<bool>* enabled = nullptr) {
  QStringList texts;
  for (QAction* a : menu->actions()) {
    texts << a->text();
    if (enabled) enabled->push_back(a->isEnabled());
  }
  return texts;
}

// Compares the displayed text, so it finds an entry only under its wording in the current display
// language; the tests here rely on English. Null means no entry matched.
QAction* ActionNamed(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// Declaring one of these starts the controller and shows its window. The check inside is an EXPECT
// because ASSERT macros return from the function, which a constructor does not allow.
struct ShownWindow {
  Harness h;
  ShownWindow() {
    h.controller->mainWindow()->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(h.controller->mainWindow()));
    // Throws away any searches sent during the start, so that a later receive() sees only what the
    // test itself caused.
    h.camera.drain();
  }
};

}  // namespace

// The reply carries port 80, and the expected address has no port in it. The harness records the
// address instead of starting a browser.
TEST(TableWidget, DoubleClickOnACameraWithWebUiOpensItsPage) {
  ShownWindow w;
  AddThreeCameras(w.h);
  DoubleClickRow(w.h.controller->cameraTable(), 0);
  EXPECT_EQ(w.h.openedUrls, std::vector<QString>{"http://192.168.1.20"});
}

TEST(TableWidget, DoubleClickWithoutWebUiOpensTheUpgradeDialog) {
  ShownWindow w;
  AddThreeCameras(w.h);
  QString title;
  // Armed before the double-click, since that call does not return until the dialog is closed; the
  // handler both reads the title and closes it.
  tt::WhenModal("versionWindow", [&](QWidget* d) {
    title = d->windowTitle();
    w.h.controller->upgCloseBtn->click();
  });
  DoubleClickRow(w.h.controller->cameraTable(), 1);
  EXPECT_EQ(title, "Door Upgrade Firmware");
  EXPECT_TRUE(w.h.openedUrls.empty());
}

TEST(TableWidget, DoubleClickOutsideTheSubnetOpensTheNetworkDialog) {
  ShownWindow w;
  AddThreeCameras(w.h);
  AppController& c = *w.h.controller;

  // Cancel: nothing is sent and no search starts.
  tt::WhenModal("networkWindow", [&](QWidget* d) { d->findChild<QPushButton*>("basicCancel")->click(); });
  DoubleClickRow(c.cameraTable(), 2);
  // receive() looks only at the socket and serves no Qt events, so it would catch a datagram sent
  // before the double-click returned, not one still waiting in the event loop.
  EXPECT_FALSE(w.h.camera.receive(100));
  EXPECT_EQ(c.camerasSnapshot().size(), 3u);

  // OK with a new address: the request goes out, the camera leaves the list, a search follows.
  tt::WhenModal("networkWindow", [&](QWidget* d) {
    c.currCameraIP->setText("192.168.1.40");
    c.currCameraMask->setText("255.255.255.0");
    c.currCameraGateway->setText("192.168.1.1");
    c.currCameraDNS->setText("192.168.1.1");
    d->findChild<QPushButton*>("basicOK")->click();
  });
  DoubleClickRow(c.cameraTable(), 2);
  // Both datagrams must have been sent by now, in this order: the change request, then the search.
  // The test tells them apart by size, 84 bytes against 27.
  const auto set = w.h.camera.receive(2000);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->size(), 84u);
  const auto search = w.h.camera.receive(2000);
  ASSERT_TRUE(search);
  EXPECT_EQ(search->size(), 27u);
  EXPECT_EQ(c.camerasSnapshot().size(), 2u);
}

TEST(TableWidget, DoubleClickNeedsTheTableAndASelection) {
  ShownWindow w;
  AddThreeCameras(w.h);
  AppController& c = *w.h.controller;
  // Row 0 would open its page on a real double-click, so with it selected only the foreign sender
  // can be the reason that nothing opens.
  c.cameraTable()->selectRowByExtendingSelection(0, false);
  c.doubleClickCamera(c.mainWindow());  // another sender
  c.cameraTable()->deselectAll();
  c.doubleClickCamera(c.cameraTable());  // no selection
  EXPECT_TRUE(w.h.openedUrls.empty());
}

// Ids, names and versions come from the network: markup in them is shown as it is, never as rich text.
TEST(TableWidget, NetworkTextsAreShownLiterally) {
  ShownWindow w;
  AppController& c = *w.h.controller;
  tt::ReplyFields s;
  s.id = "<b>X</b>&amp;";
  s.alias = "<i>Door</i>";
  w.h.deliver(tt::SearchReply(s));
  QString title;
  QSize shown, literal;
  tt::WhenModal("basicWindow", [&](QWidget* d) {
    title = d->windowTitle();
    // A plain-text label with the same font and text gives the size that literal display needs. It
    // is measured while the dialog is open, when its labels hold the camera's texts.
    QLabel reference;
    reference.setTextFormat(Qt::PlainText);
    reference.setFont(c.currCameraID->font());
    reference.setText(c.currCameraID->text());
    shown = c.currCameraID->sizeHint();
    literal = reference.sizeHint();
    d->findChild<QPushButton*>("basicClose")->click();
  });
  c.showBasicInfo(0);
  EXPECT_EQ(title, "<i>Door</i> Basic Properties");
  EXPECT_EQ(c.currCameraID->text(), "<b>X</b>&amp;");
  EXPECT_EQ(shown, literal);  // rich text would show "X&" in bold, a narrower label
  for (QLabel* label : {c.currCameraID, c.currCameraFWVer, c.currCameraSWVer})
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  // The alias reaches the table through the model, a separate path from the dialog's labels, so it
  // is checked as well.
  EXPECT_EQ(c.cameraTable()->model()->data(c.cameraTable()->model()->index(0, 0)).toString(), "<i>Door</i>");
}

TEST(TableWidget, MenuOnARowAndBelowTheRows) {
  ShownWindow w;
  AddThreeCameras(w.h);
  CustomTableView* table = w.h.controller->cameraTable();

  std::vector<bool> enabled;
  auto menu = table->menuForEvent(RowPoint(table, 0));
  EXPECT_EQ(menu->title(), "Contextual Menu");
  EXPECT_EQ(MenuTexts(menu.get(), &enabled),
            (QStringList{"Basic Properties", "Network Configuration", "Upgrade Firmware", "Refresh Camera List",
                         "Flush Arp Buffer", "About Tallowmere"}));
  EXPECT_EQ(enabled, std::vector<bool>(6, true));
  // Building the menu also selects the row under the pointer; the commands act on that selection
  // later.
  EXPECT_EQ(table->selectedRow(), 0);

  enabled.clear();
  menu = table->menuForEvent(RowPoint(table, 2));  // outside the subnet
  MenuTexts(menu.get(), &enabled);
  // Only the third entry, "Upgrade Firmware", is off: a camera in another subnet can still be
  // given a new network configuration.
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, true, true, true}));
  EXPECT_EQ(table->selectedRow(), 2);

  // Two pixels above the lower edge of the viewport, which is below the rows because the window is
  // taller than three of them.
  menu = table->menuForEvent(QPoint(10, table->viewport()->height() - 2));  // below the last row
  EXPECT_EQ(MenuTexts(menu.get()), (QStringList{"Refresh Camera List", "Flush Arp Buffer", "About Tallowmere"}));
  // -1 means no selection: asking for the menu below the rows drops row 2, which the previous menu
  // had selected.
  EXPECT_EQ(table->selectedRow(), -1);
}

TEST(TableWidget, MenuCommands) {
  ShownWindow w;
  AddThreeCameras(w.h);
  AppController& c = *w.h.controller;
  CustomTableView* table = c.cameraTable();

  // Basic properties of row 0.
  auto menu = table->menuForEvent(RowPoint(table, 0));
  QString title, id, fw, sw;
  tt::WhenModal("basicWindow", [&](QWidget* d) {
    title = d->windowTitle();
    id = c.currCameraID->text();
    fw = c.currCameraFWVer->text();
    sw = c.currCameraSWVer->text();
    d->findChild<QPushButton*>("basicClose")->click();
  });
  ActionNamed(menu.get(), "Basic Properties")->trigger();
  // The reply has an empty alias, for which the title shows "Anonymous".
  EXPECT_EQ(title, "Anonymous Basic Properties");
  EXPECT_EQ(id, "CAM0001");
  // The versions are the reply's bytes joined by dots: sysver {9, 2, 3, 4} here and appver {5, 6,
  // 7, 8} below.
  EXPECT_EQ(fw, "9.2.3.4");
  EXPECT_EQ(sw, "5.6.7.8");
  // The window object outlives its modal run and is only hidden, so the test can still ask it.
  EXPECT_FALSE(c.basicWindow->isVisible());

  // Network Configuration from the menu (result not used), cancelled.
  bool networkShown = false;
  tt::WhenModal("networkWindow", [&](QWidget* d) {
    networkShown = true;
    d->findChild<QPushButton*>("basicCancel")->click();
  });
  ActionNamed(menu.get(), "Network Configuration")->trigger();
  EXPECT_TRUE(networkShown);

  // Flush: pkexec with the fixed argument list, no shell.
  ActionNamed(menu.get(), "Flush Arp Buffer")->trigger();
  ASSERT_EQ(w.h.commands.size(), 1u);
  // The harness records the program followed by its arguments as one list. The path of the ip tool
  // is taken from ArpFlushCommand() itself, so the comparison does not depend on where it lies;
  // the check after it covers its ending.
  EXPECT_EQ(w.h.commands[0], (QStringList{"/usr/bin/pkexec", ArpFlushCommand().arguments.first(), "-s", "-s", "neigh",
                                          "flush", "all"}));
  EXPECT_TRUE(ArpFlushCommand().arguments.first().endsWith("/ip"));

  // Refresh: the interface list is read again and a search goes out at once.
  w.h.interfaces.reset();
  // The scripted list was just emptied, so a controller that kept its earlier copy would still
  // report a value below.
  ActionNamed(menu.get(), "Refresh Camera List")->trigger();
  EXPECT_FALSE(c.interfaces().has_value());
  EXPECT_TRUE(w.h.camera.receive(2000));

  // About: a window that does not stop the program.
  ActionNamed(menu.get(), "About Tallowmere")->trigger();
  auto* about = c.mainWindow()->findChild<QMessageBox*>("aboutPanel");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  // Depth 0 shows that the panel runs without a modal loop, so searching goes on while it is
  // visible.
  EXPECT_EQ(RunLoopGate::instance().modalDepth(), 0);
  about->close();
}

TEST(TableWidget, RightClickShowsTheMenuAndPausesTheSearch) {
  ShownWindow w;
  AddThreeCameras(w.h);
  CustomTableView* table = w.h.controller->cameraTable();
  QStringList texts;
  bool paused = false;
  // The menu blocks inside sendEvent until it closes, so a timer has to inspect and close it.
  // WhenModal does not fit here: it asks for the active modal widget, and a menu is a popup.
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    poll->stop();
    texts = MenuTexts(menu);
    paused = !RunLoopGate::instance().isDefaultMode();
    menu->close();
  });
  poll->start();
  const QPoint at = RowPoint(table, 1);
  // The event carries the point twice, relative to the viewport and on the screen.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
  QApplication::sendEvent(table->viewport(), &event);
  delete poll;
  EXPECT_EQ(texts.size(), 6);
  EXPECT_TRUE(paused);
  EXPECT_EQ(table->selectedRow(), 1);
  // Closing the menu must bring the default mode back, or searching would stay paused.
  EXPECT_TRUE(RunLoopGate::instance().isDefaultMode());
}

TEST(TableWidget, StaleSelectedRowDoesNothing) {
  ShownWindow w;
  AddThreeCameras(w.h);
  AppController& c = *w.h.controller;
  CustomTableView* table = c.cameraTable();
  table->selectRowByExtendingSelection(2, false);
  // Two search cycles without replies empty the list.
  for (int i = 0; i < 2; ++i) {
    // The scripted clock moves only when a test changes it, so two cycles of 3 seconds pass
    // without real waiting.
    w.h.now += 3;
    c.searchRequestTimer();
  }
  ASSERT_TRUE(c.camerasSnapshot().empty());
  // Row 2 no longer exists, and each entry point has to notice that by itself. No WhenModal is
  // armed, so a dialog that opened by mistake would block the test.
  table->showBasicProperties();
  table->showNetworkConfigurations();
  table->upgradeFirmware();
  c.showBasicInfo(2);
  EXPECT_EQ(c.showNetworkConfiguration(2), 0);
  EXPECT_FALSE(c.isCameraUpgradable(2));
  EXPECT_FALSE(c.basicWindow->isVisible());
  EXPECT_FALSE(c.networkWindow->isVisible());
  EXPECT_FALSE(c.versionWindow->isVisible());
}

// While a modal window runs: no search goes out, nothing ages, received datagrams wait.
static void ExpectPausedWhile(Harness& h, const std::function<void()> openModal, const QString& modalName,
                              const std::function<void(QWidget*)>& close) {
  AppController& c = *h.controller;
  h.deliver(tt::SearchReply(tt::ReplyFields()));
  h.camera.drain();
  // WhenModal gives up silently when the window does not appear; without this flag the checks
  // inside could be skipped and the test still pass.
  bool checked = false;
  tt::WhenModal(modalName, [&](QWidget* modal) {
    EXPECT_FALSE(RunLoopGate::instance().isDefaultMode());
    h.now += 10;  // three search cycles overdue
    tt::ReplyFields late;
    late.id = "CAM0009";
    // Goes through the real socket instead of deliver(), because the pause under test is that of
    // reading the socket.
    h.camera.sendTo(c.server()->localPort(), tt::SearchReply(late));
    // At the harness's timer interval of 20 ms, 300 ms leaves room for about 15 ticks, each a
    // chance for a search that should not go out.
    h.pump(300);
    EXPECT_FALSE(h.camera.receive(0)) << "a search went out during the modal run";
    const auto list = c.camerasSnapshot();
    EXPECT_EQ(list.size(), 1u) << "the list changed during the modal run";
    if (!list.empty()) {
      // A search cycle without a reply would have cleared this mark, so it shows ageing before the
      // camera is dropped.
      EXPECT_TRUE(list[0].updated) << "the list aged during the modal run";
    }
    checked = true;
    close(modal);
  });
  openModal();
  ASSERT_TRUE(checked);
  // Back in the default mode: the waiting reply is read and the overdue search goes out.
  EXPECT_TRUE(h.pumpUntil([&] { return c.camerasSnapshot().size() == 2; }, 3000));
  EXPECT_TRUE(h.pumpUntil([&] { return h.camera.receive(0).has_value(); }, 3000));
}

TEST(RunLoopPause, WhileADialogIsOpen) {
  ShownWindow w;
  ExpectPausedWhile(
      w.h, [&] { w.h.controller->showBasicInfo(0); }, "basicWindow",
      [](QWidget* d) { d->findChild<QPushButton*>("basicClose")->click(); });
}

TEST(RunLoopPause, WhileAnAlertIsOpen) {
  // Puts the program's own alert function back in place of the harness's recorder, because only a
  // real message box runs a modal loop.
  Harness h(true, {}, [](ControllerServices& s) { s.showAlert = ControllerServices::Defaults().showAlert; });
  h.controller->mainWindow()->show();
  QString text;
  ExpectPausedWhile(
      h, [&] { h.controller->AfxMessageBox("The camera says 100% done <b>"); }, "alertPanel",
      [&](QWidget* box) {
        // The percent sign and the tag must arrive unchanged, neither taken as a format nor as
        // markup.
        text = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->done(QMessageBox::Ok);
      });
  EXPECT_EQ(text, "The camera says 100% done <b>");
}

TEST(Localization, ChineseTablesAndEnglishFallback) {
  ASSERT_TRUE(SetDisplayLanguage(LanguageForLocale("zh_CN")));
  EXPECT_EQ(LocalizedString("Socket Error !"), QString::fromUtf8(g_str_scn_err_socket));
  EXPECT_EQ(LocalizedString("No such text"), "No such text");
  ASSERT_TRUE(SetDisplayLanguage(LanguageForLocale("zh_TW")));
  EXPECT_EQ(LocalizedString("Anonymous"), QString::fromUtf8(g_str_tcn_anonymous));
  // No table exists for German, so the lookup returns the English text it was given.
  SetDisplayLanguage(LanguageForLocale("de_DE"));
  EXPECT_EQ(LocalizedString("Anonymous"), "Anonymous");
  for (const char* name : {"zh_HK", "zh_MO", "zh_Hant_TW"})
    EXPECT_EQ(LanguageForLocale(name), DisplayLanguage::TraditionalChinese) << name;
  EXPECT_EQ(LanguageForLocale("zh_SG"), DisplayLanguage::SimplifiedChinese);
  // The display language belongs to the whole process and main sets it only once, so later tests
  // depend on this reset.
  SetDisplayLanguage(DisplayLanguage::English);
}

// The compiled translations carry exactly the message table's Chinese texts, and Qt's own texts
// (message box buttons, the file dialog) follow the same language.
TEST(Localization, TranslationsMatchTheMessageTableAndQtFollows) {
  for (DisplayLanguage language : {DisplayLanguage::SimplifiedChinese, DisplayLanguage::TraditionalChinese}) {
    ASSERT_TRUE(SetDisplayLanguage(language));
    EXPECT_TRUE(QtTranslationsLoaded());
    const bool traditional = language == DisplayLanguage::TraditionalChinese;
    for (std::size_t i = 0; i < LanguageTableSize(); ++i) {
      const LanguageEntry& e = LanguageTable()[i];
      // The English text itself is the lookup key, so a changed wording in the table without a
      // matching translation fails here, with the entry's key in the message.
      EXPECT_EQ(LocalizedString(e.en), QString::fromUtf8(traditional ? e.tcn : e.scn)) << e.key;
    }
    // Texts the program looks up besides the table.
    for (const char* text : {"Camera", "Web Page", "Contextual Menu", "Cannot start %1 to flush the ARP buffer !",
                             "Cannot start a web browser for %1 !"})
      EXPECT_NE(LocalizedString(text), text);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"),
              QString::fromUtf8(traditional ? "\xE7\xA2\xBA\xE5\xAE\x9A" : "\xE7\xA1\xAE\xE5\xAE\x9A"));
    // Checks only that Qt's text is translated at all, since its wording is Qt's own.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Open"), "Open");
  }
  SetDisplayLanguage(DisplayLanguage::English);
  // Going back to English must also unload Qt's Chinese texts; otherwise the earlier translation
  // would still answer.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), "OK");
}

TEST(Localization, MessageTableHasTheFortyEightKeysInOrder) {
  ASSERT_EQ(LanguageTableSize(), 48u);
  const char* first[] = {"upgrade_ok", "err_nofind", "ocx_ver", "tallowmere_ver", "about"};
  // The first five keys and the last one (index 47 of 48) fix the order; the loop below asks of
  // the others only that both Chinese texts are filled in.
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(LanguageTable()[i].key, first[i]);
  EXPECT_STREQ(LanguageTable()[47].key, "err_gateway");
  for (std::size_t i = 0; i < LanguageTableSize(); ++i) {
    EXPECT_STRNE(LanguageTable()[i].tcn, "") << LanguageTable()[i].key;
    EXPECT_STRNE(LanguageTable()[i].scn, "") << LanguageTable()[i].key;
  }
  // Compared character by character, spelling included, because the English texts serve as lookup
  // keys for the translations.
  EXPECT_STREQ(g_str_err_appware, "Web UI doest not exist, dbclick to upgrade !");
  EXPECT_STREQ(g_str_err_subnet, "Subnet doesn't match, dbclick to change !");
  EXPECT_STREQ(g_str_err_connect, "Cannot connect the camera !");
}

TEST(MainWindow, GrabSavesAReadablePng) {
  ShownWindow w;
  AddThreeCameras(w.h);
  const QString path = QString::fromStdString(::testing::TempDir()) + "/tallowmere_window.png";
  ASSERT_TRUE(w.h.controller->mainWindow()->grab().save(path, "PNG"));
  const std::string out = ::testing::TempDir() + "/identify.txt";
  const std::string command = "identify -format '%m %w %h' " + path.toStdString() + " > " + out;
  // Needs the identify tool on the path; a status other than 0 ends the test before the output
  // file is read.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // ImageMagick's own reading of the file: a PNG of the window's size.
  std::ifstream read(out);
  std::string format;
  int width = 0, height = 0;
  read >> format >> width >> height;
  EXPECT_EQ(format, "PNG");
  // grab() scales by the device pixel ratio, so pixels equal the window's size at a ratio of 1.
  EXPECT_EQ(width, w.h.controller->mainWindow()->width());
  EXPECT_EQ(height, w.h.controller->mainWindow()->height());
}
