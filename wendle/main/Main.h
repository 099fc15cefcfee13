#pragma once
// TfrmMain: Wendle's one window. It owns the device list, the computer's adapters, the network
// endpoints (five UDP receivers, the multicast receiver and sender, the closed library binding),
// sends the search burst and hands every received datagram to the family readers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wendle/app/Apply.h"
#include "wendle/app/DdnsCheck.h"
#include "wendle/app/DeviceList.h"
#include "wendle/app/SearchBurst.h"
#include "wendle/app/Settings.h"
#include "wendle/main/FormPanelView.h"
#include "wendle/main/MessageWindow.h"
#include "wendle/main/UdpReceiver.h"
#include "wendle/net/FindHisi.h"
#include "wendle/net/NetCard.h"
#include "wendle/upgrade/FlashUpgrade.h"
#include "wendle/win/ComCtrls.h"
#include "wendle/win/Dialogs.h"
#include "wendle/win/ExtCtrls.h"
#include "wendle/win/Form.h"
#include "wendle/win/IPEdit.h"
#include "wendle/win/Skin.h"
#include "wendle/win/StdCtrls.h"
#include "wendle/win/StrResource.h"

namespace wendle::main {

struct TMainOptions {
  app::WendleSettings settings;
  // Tests point broadcast and multicast sends at loopback.
  DestinationRewrite rewrite;
  // Interface of the multicast receiver and sender (empty: the system's choice).
  std::string multicastInterface;
  // The closed library's path (empty: its folder beside the program).
  std::string libraryPath;
  bool timerEnabled = true;
  // The dynamic-DNS check's time-out per request; tests shorten it.
  unsigned ddnsTimeoutMs = app::kDdnsRequestTimeoutMs;
  // Tests point the check's requests at a loopback server (unset: the addresses as built).
  std::function<std::string(const std::string& url)> urlRewrite;
  upgrade::FlashTiming flashTiming;
};

// Start ports of the five UDP receivers, in binding order.
constexpr int kReceiverStartPorts[5] = {9999, 10000, 10002, 7999, 6800};

class TfrmMain : public ui::TForm, public app::IApplyServices, public app::ISearchEndpoints {
 public:
  explicit TfrmMain(ui::TComponent* owner, TMainOptions options = {});
  ~TfrmMain() override;

  // Events.
  void FormCreate(ui::TComponent* sender);
  void FormShow(ui::TComponent* sender);
  void FormClose(ui::TComponent* sender, ui::TCloseAction& action);
  void FormDestroy(ui::TComponent* sender);
  void Timer1Timer(ui::TComponent* sender);
  void btnFindClick(ui::TComponent* sender);
  void btnApplyClick(ui::TComponent* sender);
  void btnFillClick(ui::TComponent* sender);
  void cmbCardsChange(ui::TComponent* sender);
  void edCurIPChange(ui::TComponent* sender);
  void ListViewSelectItem(ui::TComponent* sender, ui::TListItem* item, bool selected);
  void ListViewColumnClick(ui::TComponent* sender, int column);
  void ListViewCompare(ui::TComponent* sender, ui::TListItem* a, ui::TListItem* b, int& compare);
  void spbOpenClick(ui::TComponent* sender);
  void spbOpenOuterUrlClick(ui::TComponent* sender);
  void spbCheckOuterUrlClick(ui::TComponent* sender);
  void btnExportClick(ui::TComponent* sender);
  void btnUpgradeClick(ui::TComponent* sender);
  // Ctrl+Alt+Shift+D on a family-1 entry sends that family's command 3; the key is not taken.
  void FormShortCut(ui::TComponent* sender, int key, ui::TShiftState shift, bool& handled);
  // The two upgrade flows; true when the device took the firmware.
  bool UpgradeByHttp();
  bool UpgradeByUdp();

  bool SendSearchQueries(int tick, bool withLibrary);
  void IdUDPServer1UDPRead(TUdpEndpoint& binding, const std::vector<std::uint8_t>& data, const std::string& peerIp,
                           std::uint16_t peerPort);
  bool AddOrUpdateDevice(const TDevInfo& record);
  void ClearDeviceList();
  void UpdateDeviceCount();
  void ShowSelectedDevice();
  void WMHisiDevice(LPARAM lParam);

  TDevInfo* SelectedDevice() const;
  const app::DeviceList& Devices() const { return list_; }
  TUdpEndpoint& Receiver(int index) { return *receivers_[static_cast<size_t>(index)]; }
  TUdpEndpoint& MulticastReceiver() { return mcastClient_; }
  HWND MessageHandle() const { return messages_.Handle(); }
  const std::string& ClientIdText() const { return ClientId; }
  int Tick() const { return Timer1->Tag; }

  // Services of the application rules.
  int ShowResMessage(const std::string& textId, const std::string& captionId, unsigned style) override;
  int ShowResMessageAbout(const std::string& textId, const std::string& subject, const std::string& captionId,
                          unsigned style) override;
  bool AskAccount(const std::string& presetUser, const std::string& presetPassword, std::string* user,
                  std::string* password) override;
  IDatagramSocket* Socket(WendleEndpoint endpoint) override;
  bool HisiConfig(const TDevInfo& record) override;
  void SetBusy(bool busy) override;
  void Sleep(unsigned milliseconds) override;
  void LibrarySearch() override;

  // Components (names are keys of the language table).
  ui::TTimer* Timer1;
  ui::TButton *btnFind, *btnApply, *btnClose;
  ui::TImage* img1;
  ui::TSkinData* SkinData1;
  ui::TGroupBox *TeGroupBox1, *TeGroupBox2, *TeGroupBox3;
  ui::TLabel *lblCard, *Label1, *Label7, *Label9, *Label10, *Label12;
  ui::TComboBox* cmbCards;
  ui::TEdit *edCurIP, *edCurSubmask, *edCurGate, *edCurDNS, *edCurDNS2;
  ui::TButton* btnFill;
  ui::TListView* ListView;
  ui::TLabel* lblDevNum;
  ui::TButton* spbExport;
  ui::TPageControl* PageControl;
  ui::TTabSheet *tabGeneral, *tabOther;
  ui::TLabel *Label3, *Label8, *lblDataPort, *Label4, *lblIP, *lblSubmask, *lblGateway, *lblDnsServer,
      *lblDnsServer2, *Label5, *Label6, *Label11, *lblPreMac, *Label2;
  ui::TEdit *edName, *edUrl, *edOuterUrl, *edVersion, *lblMac, *edDDnsPwd;
  ui::TSpinEdit *edPort, *edDataPort;
  ui::TComboBox *cmbIPAss, *cmbIPAssBak;
  ui::TIPEdit *edIP, *edSubMask, *edGateway, *edDNSServer, *edDnsServer2;
  ui::TRadioButton *rbDns_Fix, *rbDns_Auto;
  ui::TButton *spbOpen, *spbCheckOuterUrl, *spbOpenOuterUrl, *btnUpgrade;
  ui::TSaveDialog* SaveDialog1;
  ui::TOpenDialog* OpenDialog1;
  TfrmStrRes* frmStrRes = nullptr;

  TAdapterList AdapterList;
  std::string ClientId;
  std::unique_ptr<TFind_Hisi> HisiFinder;

 private:
  void CreateComponents();
  bool HandleWindowMessage(UINT msg, WPARAM wp, LPARAM lp);
  void OnSocketEvent(SOCKET socket);
  ui::TListItem* ItemOf(const TDevInfo* record) const;
  void SetItemTexts(ui::TListItem* item, const TDevInfo& record);
  void RemoveEntry(const std::string& mac);
  void SelectFirstWhenNoneSelected(bool added);
  void LoadLogo();
  void StopEndpoints();
  void OpenAddress(const std::string& address);

  TMainOptions options_;
  TMessageWindow messages_;
  TFormPanelView view_;
  app::DeviceList list_;
  app::SortState sort_;
  std::vector<std::unique_ptr<TUdpEndpoint>> receivers_;
  TUdpEndpoint mcastClient_;  // IdIPMCastClient
  TUdpEndpoint mcastServer_;  // IdIPMCastServer
  bool stopped_ = false;
  bool destroyed_ = false;
};

}  // namespace wendle::main
