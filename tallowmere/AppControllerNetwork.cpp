// The network configuration dialog: fill, validate, broadcast the set-network request.
#include <arpa/inet.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <cstring>

#include "codec/PacketCodec.h"
#include "tallowmere/AccountFields.h"
#include "tallowmere/AppController.h"
#include "tallowmere/NetworkValidation.h"
#include "tallowmere/language.h"

// Returns 1 once basicOK has sent a request, kModalResponseStop after Cancel and 0 for a stale
// row. The dialog works on the copy in currCamera, so the list may change while it is open.
int AppController::showNetworkConfiguration(int row) {
  if (!cameraAtRow(row, &currCamera)) return 0;  // a stale row does nothing
  setTitleAliasTitle(networkWindow, currCamera.AliasBytes(), "Network Configuration");
  currCameraUser->setText(QString::fromStdString(settings_.adminUser));
  currCameraPass->setText(QString());
  currCameraDHCP->setChecked(false);
  // setChecked does not emit clicked, so without this call the fields would still show the
  // previous camera's values.
  checkDHCP();
  const int result = runModalForWindow(networkWindow);
  networkWindow->hide();
  return result;
}

void AppController::checkDHCP() {
  QLineEdit* fields[] = {currCameraIP, currCameraMask, currCameraGateway, currCameraDNS};
  if (currCameraDHCP->isChecked()) {
    for (QLineEdit* f : fields) {
      f->setEnabled(false);
      f->setText(QStringLiteral("0.0.0.0"));
    }
    return;
  }
  // Same order as fields. Unticking DHCP brings back the camera's own values and discards what was
  // typed; ticking it leaves the port alone.
  const std::uint32_t values[] = {currCamera.ip, currCamera.mask, currCamera.gateway, currCamera.dns};
  for (int i = 0; i < 4; ++i) {
    fields[i]->setEnabled(true);
    fields[i]->setText(QString::fromStdString(DottedAddress(values[i])));
  }
  currCameraPort->setText(QString::number(currCamera.PortHost()));
}

void AppController::basicOK() {
  NetworkFields fields;
  fields.port = currCameraPort->text().toStdString();
  fields.dhcp = currCameraDHCP->isChecked();
  fields.ip = currCameraIP->text().toStdString();
  fields.mask = currCameraMask->text().toStdString();
  fields.gateway = currCameraGateway->text().toStdString();
  fields.dns = currCameraDNS->text().toStdString();
  NetworkValues values;
  const NetworkCheck check = CheckNetworkFields(fields, &values);
  if (check != NetworkCheck::Ok) {
    AfxMessageBox(QString::fromUtf8(NetworkCheckMessage(check)));
    return;
  }

  // The cut counts bytes: eleven ASCII letters followed by a two-byte character make 13 bytes, so
  // the whole last character is dropped and 11 bytes remain.
  const std::string user = TruncateUtf8(currCameraUser->text().toStdString());
  const std::string password = TruncateUtf8(currCameraPass->text().toStdString());
  if (user.empty()) {
    AfxMessageBox(QString::fromUtf8(g_str_err_auth));
    return;
  }

  MoiSetNetworkRequest request;
  std::memcpy(request.id, currCamera.id, sizeof request.id);
  std::memcpy(request.user, user.data(), user.size());
  std::memcpy(request.pwd, password.data(), password.size());
  request.ip = values.ipNet;
  request.mask = values.maskNet;
  request.gateway = values.gatewayNet;
  request.dns = values.dnsNet;
  // Only the port is converted here; the addresses are passed on as CheckNetworkFields produced
  // them.
  request.port = htons(values.portHost);

  CSend packet;
  if (!server_ || !BuildMoiSetNetwork(packet, request) ||
      packet.Send_u(server_->getSocket(), settings_.searchAddress.c_str(), settings_.searchPort) != 0) {
    AfxMessageBox(QString::fromUtf8(g_str_err_socket));
    return;
  }
  // A successful send is all that is known here; the camera's verdict arrives later in
  // processDataFromAddress. The row goes because its settings may be outdated, and a later reply
  // lists the camera again.
  removeCamera(currCamera);
  stopModalWithCode(1);
}

void AppController::basicCancel() { stopModalWithCode(kModalResponseStop); }
