// Actions that hand over to another program (the ARP flush through pkexec, the camera's web page
// through the browser) tell the user when that program could not be started, naming it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "tallowmere/CustomTableView.h"
#include "tallowmere/Localization.h"
#include "tallowmere/Workspace.h"

using tt::Harness;

namespace {

// A camera in the subnet with a web UI: its double-click opens http://192.168.1.20.
void AddWebCamera(Harness& h) { h.deliver(tt::SearchReply(tt::ReplyFields())); }

QPoint RowPoint(CustomTableView* table, int row) { return table->visualRect(table->model()->index(row, 0)).center(); }

void TriggerFlushFromTheMenu(Harness& h) {
  CustomTableView* table = h.controller->cameraTable();
  auto menu = table->menuForEvent(QPoint(10, table->viewport()->height() - 2));
  for (QAction* a : menu->actions())
    if (a->text() == LocalizedString("Flush Arp Buffer")) a->trigger();
}

void DoubleClickFirstRow(Harness& h) {
  CustomTableView* table = h.controller->cameraTable();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, RowPoint(table, 0));
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, RowPoint(table, 0));
}

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(ActionStart, FlushArpSaysWhenPkexecCannotBeStarted) {
  const struct {
    const char* what;
    DisplayLanguage language;
    int status;
    std::vector<QString> alerts;
  } cases[] = {
      {"started", DisplayLanguage::English, 0, {}},
      {"not started", DisplayLanguage::English, -1, {"Cannot start /usr/bin/pkexec to flush the ARP buffer !"}},
      {"not started, Simplified Chinese", DisplayLanguage::SimplifiedChinese, -1,
       {QString::fromUtf8("\xE6\x97\xA0\xE6\xB3\x95\xE5\x90\xAF\xE5\x8A\xA8 /usr/bin/pkexec "
                          "\xE6\xB8\x85\xE9\x99\xA4 ARP \xE7\xBC\x93\xE5\xAD\x98 !")}},
      {"not started, Traditional Chinese", DisplayLanguage::TraditionalChinese, -1,
       {QString::fromUtf8("\xE7\x84\xA1\xE6\xB3\x95\xE5\x95\x9F\xE5\x8B\x95 /usr/bin/pkexec "
                          "\xE6\xB8\x85\xE9\x99\xA4 ARP \xE7\xB7\xA9\xE5\xAD\x98 !")}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetDisplayLanguage(c.language));
    Harness h;
    h.commandStatus = c.status;
    TriggerFlushFromTheMenu(h);
    ASSERT_EQ(h.commands.size(), 1u) << c.what;
    EXPECT_EQ(h.commands[0].first(), "/usr/bin/pkexec") << c.what;
    EXPECT_EQ(h.alerts, c.alerts) << c.what;
  }
  SetDisplayLanguage(DisplayLanguage::English);
}

TEST(ActionStart, WebPageSaysWhenNoBrowserCanBeStarted) {
  const struct {
    bool starts;
    std::vector<QString> alerts;
  } cases[] = {
      {true, {}},
      {false, {"Cannot start a web browser for http://192.168.1.20 !"}},
  };
  for (const auto& c : cases) {
    Harness h;
    h.controller->mainWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.controller->mainWindow()));
    h.browserStarts = c.starts;
    AddWebCamera(h);
    DoubleClickFirstRow(h);
    EXPECT_EQ(h.openedUrls, std::vector<QString>{"http://192.168.1.20"}) << c.starts;
    EXPECT_EQ(h.alerts, c.alerts) << c.starts;
  }
}

// The message reaches the user through the real alert panel, not only the trace.
TEST(ActionStart, TheFailureIsShownInTheAlertPanel) {
  Harness h(true, {}, [](ControllerServices& s) { s.showAlert = ControllerServices::Defaults().showAlert; });
  h.controller->mainWindow()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.controller->mainWindow()));
  h.commandStatus = -1;
  std::vector<QString> shown;
  tt::CloseAlertsInto(&shown, 1);
  TriggerFlushFromTheMenu(h);
  EXPECT_EQ(shown, std::vector<QString>{"Cannot start /usr/bin/pkexec to flush the ARP buffer !"});
}

// The program's own runners answer "not started" where the program is missing.
TEST(ActionStart, DefaultRunnersTellAMissingProgram) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  EXPECT_EQ(StartDetachedCommand(empty.path() + "/pkexec", {"/usr/sbin/ip", "-s", "-s", "neigh", "flush", "all"}), -1);
  // No browser on the search path and none named by the environment.
  ScopedEnv path("PATH", empty.path().toLocal8Bit().constData());
  ScopedEnv browser("BROWSER", nullptr);
  ScopedEnv defaultBrowser("DEFAULT_BROWSER", nullptr);
  EXPECT_FALSE(OpenURLInBrowser("http://127.0.0.1:9/"));
}
