// The main window and the three dialog windows with their controls.
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "tallowmere/AppController.h"
#include "tallowmere/CustomTableView.h"
#include "tallowmere/Localization.h"
#include "tallowmere/language.h"

namespace {

// Returns the widget with its own type, so creating, naming and storing it fit in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Every label shows its text literally: camera ids, names and versions come from the network.
QLabel* PlainLabel(const QString& text = QString()) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QDialog* NewDialog(QWidget* parent, const char* name) {
  auto* d = Named(new QDialog(parent), name);
  d->setModal(true);
  return d;
}

}  // namespace

// Runs once, from the constructor, and must finish before any dialog method is used, because those
// methods use the control pointers unchecked. The pointers own nothing: the dialogs and the table
// belong to the main window, and the controls belong to their dialogs.
void AppController::buildWindows() {
  mainWindow_ = std::make_unique<QMainWindow>();
  mainWindow_->setObjectName(QStringLiteral("mainWindow"));
  mainWindow_->setWindowTitle(LocalizedString(g_str_title));
  table_ = new CustomTableView(this, mainWindow_.get());
  mainWindow_->setCentralWidget(table_);
  mainWindow_->resize(640, 360);
  QWidget* owner = mainWindow_.get();

  // Basic properties.
  basicWindow = NewDialog(owner, "basicWindow");
  {
    auto* form = new QFormLayout;
    currCameraID = Named(PlainLabel(), "currCameraID");
    currCameraFWVer = Named(PlainLabel(), "currCameraFWVer");
    currCameraSWVer = Named(PlainLabel(), "currCameraSWVer");
    form->addRow(PlainLabel(LocalizedString(g_str_id)), currCameraID);
    // In the string names sw goes with the firmware, shown from sysver, and aw with the software,
    // shown from appver. The upgrade buttons below follow the same pairing, so do not swap them to
    // match the label names.
    form->addRow(PlainLabel(LocalizedString(g_str_sw_ver)), currCameraFWVer);
    form->addRow(PlainLabel(LocalizedString(g_str_aw_ver)), currCameraSWVer);
    auto* ok = Named(new QPushButton(LocalizedString(g_str_ok)), "basicClose");
    connect(ok, &QPushButton::clicked, this, [this] { stopModalWithCode(kModalResponseStop); });
    // The labels and the button are created without a parent. Adding them to a layout installed on
    // the dialog makes the dialog their parent, so it also deletes them.
    auto* box = new QVBoxLayout(basicWindow);
    box->addLayout(form);
    box->addWidget(ok, 0, Qt::AlignRight);
  }

  // Network configuration.
  networkWindow = NewDialog(owner, "networkWindow");
  {
    currCameraDHCP = Named(new QCheckBox(LocalizedString(g_str_dhcp)), "currCameraDHCP");
    currCameraIP = Named(new QLineEdit, "currCameraIP");
    currCameraMask = Named(new QLineEdit, "currCameraMask");
    currCameraGateway = Named(new QLineEdit, "currCameraGateway");
    currCameraDNS = Named(new QLineEdit, "currCameraDNS");
    currCameraPort = Named(new QLineEdit, "currCameraPort");
    currCameraUser = Named(new QLineEdit, "currCameraUser");
    currCameraPass = Named(new QLineEdit, "currCameraPass");
    currCameraPass->setEchoMode(QLineEdit::Password);
    // clicked reports only the user's action, whereas toggled would also fire when
    // showNetworkConfiguration resets the box, and the fields would then be filled twice.
    connect(currCameraDHCP, &QCheckBox::clicked, this, [this] { checkDHCP(); });
    auto* form = new QFormLayout;
    form->addRow(QString(), currCameraDHCP);
    form->addRow(PlainLabel(LocalizedString(g_str_ip)), currCameraIP);
    form->addRow(PlainLabel(LocalizedString(g_str_mask)), currCameraMask);
    form->addRow(PlainLabel(LocalizedString(g_str_gateway)), currCameraGateway);
    form->addRow(PlainLabel(LocalizedString(g_str_dns)), currCameraDNS);
    form->addRow(PlainLabel(LocalizedString(g_str_port)), currCameraPort);
    form->addRow(PlainLabel(LocalizedString(g_str_user)), currCameraUser);
    form->addRow(PlainLabel(LocalizedString(g_str_pwd)), currCameraPass);
    auto* ok = Named(new QPushButton(LocalizedString(g_str_ok)), "basicOK");
    auto* cancel = Named(new QPushButton(LocalizedString(g_str_cancel)), "basicCancel");
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in one of the
    // text fields could press one of them. With this off, the settings are not sent by accident
    // while typing.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // Connected to basicOK and not to the dialog's accept(), so a failed check or send leaves the
    // dialog open with the user's entries intact.
    connect(ok, &QPushButton::clicked, this, [this] { basicOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { basicCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* box = new QVBoxLayout(networkWindow);
    box->addLayout(form);
    box->addLayout(buttons);
  }

  // Upgrade.
  versionWindow = NewDialog(owner, "versionWindow");
  {
    upgCameraUser = Named(new QLineEdit, "upgCameraUser");
    upgCameraPass = Named(new QLineEdit, "upgCameraPass");
    upgCameraPass->setEchoMode(QLineEdit::Password);
    upgFirmwareBtn = Named(new QPushButton(LocalizedString(g_str_upgrade_sw)), "upgFirmwareBtn");
    upgSoftwareBtn = Named(new QPushButton(LocalizedString(g_str_upgrade_aw)), "upgSoftwareBtn");
    upgCloseBtn = Named(new QPushButton(LocalizedString(g_str_exit)), "upgCloseBtn");
    // Keeps Enter in the password field from pressing one of these buttons, for instance opening
    // the file chooser for a firmware upgrade.
    for (QPushButton* b : {upgFirmwareBtn, upgSoftwareBtn, upgCloseBtn}) b->setAutoDefault(false);
    upgProgress = Named(new QProgressBar, "upgProgress");
    // ProgressBarIndicator passes its values on unscaled, so they have to be percentages.
    // QProgressBar ignores a value outside its range.
    upgProgress->setRange(0, 100);
    connect(upgFirmwareBtn, &QPushButton::clicked, this, [this] { upgradeFirmware(); });
    connect(upgSoftwareBtn, &QPushButton::clicked, this, [this] { upgradeSoftware(); });
    // Ends the dialog through the modal stack, with the same code that upgrade() uses after a
    // confirmed upload; showUpgradeWindow does not look at it.
    connect(upgCloseBtn, &QPushButton::clicked, this, [this] { stopModalWithCode(kModalResponseStop); });
    auto* form = new QFormLayout;
    form->addRow(PlainLabel(LocalizedString(g_str_user)), upgCameraUser);
    form->addRow(PlainLabel(LocalizedString(g_str_pwd)), upgCameraPass);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(upgFirmwareBtn);
    buttons->addWidget(upgSoftwareBtn);
    buttons->addStretch();
    buttons->addWidget(upgCloseBtn);
    auto* box = new QVBoxLayout(versionWindow);
    box->addLayout(form);
    // The bar sits between the fields and the buttons but stays hidden until
    // setEnableUpgrade(false) shows it at the start of an upload.
    box->addWidget(upgProgress);
    box->addLayout(buttons);
  }
}
