/*
 * Runs the main window: it searches for devices, lists them, shows the selected one and sends
 * changed settings. Timer ticks and the Find button send queries; answers arrive as window
 * messages from the sockets or the device library, are parsed into records and merged into list_.
 * Each row of ListView points at its record in list_, so a row must go before its record does. The
 * rules for panel, parsing and applying live in app and call back through this form's service
 * methods. FormCreate sets up what FormClose and FormDestroy take down.
 */
#include "wendle/main/Main.h"

#include <exception>

#include "wendle/app/DetailPanel.h"
#include "wendle/app/DeviceExport.h"
#include "wendle/main/AuthInput.h"
#include "wendle/main/FirmwareFilter.h"
#include "wendle/net/HisiDevicePost.h"
#include "wendle/win/StrRes.h"
#include "wendle/win/Tools.h"
#include "wendle/win/WinText.h"

namespace wendle::main {

using namespace wendle::ui;

namespace {

constexpr int kRowHeight = 24;

// Returns the control with its own type, so that creating, placing and storing it fit in one
// expression.
template <typename Control>
Control* Place(Control* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

// The receivers take the window handle of messages_, so it has to exist before them. The multicast
// server gets no handle, because it only sends and OnSocketEvent never looks for it.
TfrmMain::TfrmMain(TComponent* owner, TMainOptions options)
    : TForm(owner, "frmMain"),
      options_(std::move(options)),
      messages_([this](UINT msg, WPARAM wp, LPARAM lp) { return HandleWindowMessage(msg, wp, lp); }),
      view_(*this),
      mcastClient_("IdIPMCastClient", app::kMulticastReceiverBuffer, messages_.Handle()),
      mcastServer_("IdIPMCastServer", app::kMulticastReceiverBuffer, nullptr) {
  // The order counts: FormCreate pairs these by index with kReceiverStartPorts, and Socket maps
  // UdpServer1 to UdpServer5 onto the indexes 0 to 4.
  static const char* const kReceiverNames[5] = {"IdUDPServer1", "IdUDPServer2", "IdUDPServer3", "IdUDPServer4",
                                                "IdUDPServer5"};
  for (const char* name : kReceiverNames)
    receivers_.push_back(std::make_unique<TUdpEndpoint>(name, app::kUdpReceiverBuffer, messages_.Handle()));
  for (auto& r : receivers_) r->SetRewrite(options_.rewrite);
  mcastServer_.SetRewrite(options_.rewrite);
  CreateComponents();
  OnCreate = [this](TComponent* s) { FormCreate(s); };
  OnShow = [this](TComponent* s) { FormShow(s); };
  OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TComponent* s) { FormDestroy(s); };
  OnShortCut = [this](TComponent* s, int key, TShiftState shift, bool& handled) { FormShortCut(s, key, shift, handled); };
}

TfrmMain::~TfrmMain() {
  // Everything that refers to this object's members goes before the members do.
  Timer1->SetEnabled(false);
  Timer1->OnTimer = nullptr;
  ListView->OnSelectItem = nullptr;
  ListView->OnCompare = nullptr;
  ListView->OnDblClick = nullptr;
  OnShortCut = nullptr;
  // A form destroyed without having been closed still needs its sockets, finder and list taken
  // down; stopped_ tells whether that has happened.
  if (!stopped_) {
    TCloseAction action = TCloseAction::caFree;
    FormClose(this, action);
  }
  // The handler is moved out and the event cleared before the call, so that nothing later in the
  // destruction can raise it a second time.
  if (OnDestroy) {
    auto handler = std::move(OnDestroy);
    OnDestroy = nullptr;
    handler(this);
  }
}

// Builds all controls in code. The first argument is the owner and the second the parent; the name
// strings are more than labels, since TFormPanelView finds components by them and throws when one
// is missing.
void TfrmMain::CreateComponents() {
  SetClientSize(645, 439);
  SetPosition(TFormPosition::poScreenCenter);
  SetCaption("Search Tool");

  Timer1 = new TTimer(this, "Timer1", 1000, options_.timerEnabled);
  Timer1->OnTimer = [this](TComponent* s) { Timer1Timer(s); };
  SkinData1 = new TSkinData(this, "SkinData1");
  SaveDialog1 = new TSaveDialog(this, "SaveDialog1");
  SaveDialog1->Filter = app::kExportFilter;
  OpenDialog1 = new TOpenDialog(this, "OpenDialog1");
  OpenDialog1->Filter = kFirmwareFilter;

  // Computer adapter box.
  TeGroupBox1 = Place(new TGroupBox(this, this, "TeGroupBox1", "Current Computer"), 8, 4, 300, 196);
  lblCard = Place(new TLabel(this, TeGroupBox1, "lblCard", "Network Card:"), 10, 18, 200, 16);
  cmbCards = Place(new TComboBox(this, TeGroupBox1, "cmbCards"), 10, 36, 280, 200);
  cmbCards->OnChange = [this](TComponent* s) { cmbCardsChange(s); };
  // Holds the addresses of the member pointers, so one loop can create and store each pair. The
  // rows land at 64, 88, 112, 136 and 160, the last one level with btnFill.
  const struct {
    TLabel** label;
    const char* labelName;
    const char* caption;
    TEdit** edit;
    const char* editName;
  } adapterRows[] = {{&Label1, "Label1", "IP:", &edCurIP, "edCurIP"},
                     {&Label7, "Label7", "Sub Mask:", &edCurSubmask, "edCurSubmask"},
                     {&Label9, "Label9", "Gateway:", &edCurGate, "edCurGate"},
                     {&Label10, "Label10", "Primary DNS:", &edCurDNS, "edCurDNS"},
                     {&Label12, "Label12", "Secondary DNS:", &edCurDNS2, "edCurDNS2"}};
  int y = 64;
  for (const auto& row : adapterRows) {
    *row.label = Place(new TLabel(this, TeGroupBox1, row.labelName, row.caption), 10, y + 3, 96, 16);
    *row.edit = Place(new TEdit(this, TeGroupBox1, row.editName), 106, y, 114, 21);
    (*row.edit)->SetReadOnly(true);
    y += kRowHeight;
  }
  // Filling or emptying the address also switches btnFill, through edCurIPChange.
  edCurIP->OnChange = [this](TComponent* s) { edCurIPChange(s); };
  btnFill = Place(new TButton(this, TeGroupBox1, "btnFill", "Update"), 226, 160, 64, 24);
  btnFill->OnClick = [this](TComponent* s) { btnFillClick(s); };

  // Device list.
  TeGroupBox2 = Place(new TGroupBox(this, this, "TeGroupBox2", "Equipments"), 8, 204, 300, 192);
  ListView = Place(new TListView(this, TeGroupBox2, "ListView"), 8, 18, 284, 144);
  ListView->AddColumn("Mode", 40);
  ListView->AddColumn("Name", 90);
  ListView->AddColumn("IP", 105);
  ListView->OnSelectItem = [this](TComponent* s, TListItem* i, bool sel) { ListViewSelectItem(s, i, sel); };
  ListView->OnColumnClick = [this](TComponent* s, int c) { ListViewColumnClick(s, c); };
  ListView->OnCompare = [this](TComponent* s, TListItem* a, TListItem* b, int& c) { ListViewCompare(s, a, b, c); };
  // A double click on a row does the same as the Open button.
  ListView->OnDblClick = [this](TComponent* s) { spbOpenClick(s); };
  lblDevNum = Place(new TLabel(this, TeGroupBox2, "lblDevNum", "Count:0"), 10, 168, 120, 16);
  spbExport = Place(new TButton(this, TeGroupBox2, "spbExport", "&Export", true), 212, 164, 80, 22);
  spbExport->OnClick = [this](TComponent* s) { btnExportClick(s); };

  // Device details.
  TeGroupBox3 = Place(new TGroupBox(this, this, "TeGroupBox3", "Equipment Information"), 316, 4, 321, 392);
  PageControl = Place(new TPageControl(this, TeGroupBox3, "PageControl"), 8, 18, 305, 366);
  tabGeneral = new TTabSheet(this, PageControl, "tabGeneral", "General");
  tabOther = new TTabSheet(this, PageControl, "tabOther", "Others");
  // The label helper below captures g by reference, so pointing g at the other tab further down
  // moves all later labels there too.
  TControl* g = tabGeneral;
  auto label = [&](TLabel*& field, const char* name, const char* caption, int top) {
    field = Place(new TLabel(this, g, name, caption), 8, top + 3, 92, 16);
  };
  label(Label3, "Label3", "Name:", 8);
  edName = Place(new TEdit(this, g, "edName"), 104, 8, 180, 21);
  edName->SetMaxLength(15);
  label(Label8, "Label8", "HTTP Port:", 32);
  edPort = Place(new TSpinEdit(this, g, "edPort", 1, 65535), 104, 32, 80, 21);
  edPort->SetMaxLength(5);
  lblDataPort = Place(new TLabel(this, g, "lblDataPort", "Data Port:"), 190, 35, 50, 16);
  edDataPort = Place(new TSpinEdit(this, g, "edDataPort", 1, 65535), 240, 32, 50, 21);
  lblDataPort->SetVisible(false);
  edDataPort->SetVisible(false);
  label(Label4, "Label4", "Network:", 56);
  cmbIPAss = Place(new TComboBox(this, g, "cmbIPAss"), 104, 56, 180, 120);
  cmbIPAss->OnChange = [this](TComponent*) { app::cmbIPAssChange(view_); };
  cmbIPAssBak = Place(new TComboBox(this, g, "cmbIPAssBak"), 104, 56, 180, 120);
  cmbIPAssBak->SetVisible(false);
  // The order fixes the mode numbers: FormCreate gives the entries the objects 0, 1 and 2 by
  // position. The 0 here is only a start value.
  for (const char* mode : {"PPPoE", "Dynamic IP", "Fixed IP"}) cmbIPAssBak->AddItem(mode, 0);
  label(lblIP, "lblIP", "IP  :", 80);
  edIP = Place(new TIPEdit(this, g, "edIP"), 104, 80, 150, 21);
  label(lblSubmask, "lblSubmask", "Sub Mask:", 104);
  edSubMask = Place(new TIPEdit(this, g, "edSubMask"), 104, 104, 150, 21);
  label(lblGateway, "lblGateway", "Gateway:", 128);
  edGateway = Place(new TIPEdit(this, g, "edGateway"), 104, 128, 150, 21);
  rbDns_Fix = Place(new TRadioButton(this, g, "rbDns_Fix", "Custom"), 104, 154, 80, 18);
  rbDns_Auto = Place(new TRadioButton(this, g, "rbDns_Auto", "Auto"), 190, 154, 80, 18);
  // Both radio buttons run the same rule, and FormCreate runs it once more to set the start state.
  rbDns_Fix->OnClick = [this](TComponent*) { app::rbDns_FixClick(view_); };
  rbDns_Auto->OnClick = [this](TComponent*) { app::rbDns_FixClick(view_); };
  label(lblDnsServer, "lblDnsServer", "Primary DNS:", 176);
  edDNSServer = Place(new TIPEdit(this, g, "edDNSServer"), 104, 176, 150, 21);
  label(lblDnsServer2, "lblDnsServer2", "Secondary DNS:", 200);
  edDnsServer2 = Place(new TIPEdit(this, g, "edDnsServer2"), 104, 200, 150, 21);
  label(Label5, "Label5", "Inner access:", 232);
  edUrl = Place(new TEdit(this, g, "edUrl"), 104, 232, 140, 21);
  edUrl->SetReadOnly(true);
  spbOpen = Place(new TButton(this, g, "spbOpen", "Open", true), 248, 232, 44, 21);
  spbOpen->OnClick = [this](TComponent* s) { spbOpenClick(s); };
  label(Label6, "Label6", "Outer access:", 256);
  edOuterUrl = Place(new TEdit(this, g, "edOuterUrl"), 104, 256, 188, 21);
  edOuterUrl->SetReadOnly(true);
  spbCheckOuterUrl = Place(new TButton(this, g, "spbCheckOuterUrl", "Check", true), 104, 280, 60, 21);
  spbOpenOuterUrl = Place(new TButton(this, g, "spbOpenOuterUrl", "Open", true), 170, 280, 60, 21);
  spbCheckOuterUrl->OnClick = [this](TComponent* s) { spbCheckOuterUrlClick(s); };
  spbOpenOuterUrl->OnClick = [this](TComponent* s) { spbOpenOuterUrlClick(s); };
  btnUpgrade = Place(new TButton(this, g, "btnUpgrade", "Upgrade"), 104, 310, 80, 24);
  btnUpgrade->OnClick = [this](TComponent* s) { btnUpgradeClick(s); };
  btnUpgrade->SetVisible(false);

  g = tabOther;
  label(Label11, "Label11", "Version:", 8);
  edVersion = Place(new TEdit(this, g, "edVersion"), 104, 8, 180, 21);
  edVersion->SetReadOnly(true);
  label(lblPreMac, "lblPreMac", "MAC   :", 32);
  lblMac = Place(new TEdit(this, g, "lblMac"), 104, 32, 180, 21);
  lblMac->SetReadOnly(true);
  label(Label2, "Label2", " DDNS Password:", 56);
  edDDnsPwd = Place(new TEdit(this, g, "edDDnsPwd"), 104, 56, 180, 21);
  edDDnsPwd->SetReadOnly(true);
  edDDnsPwd->SetPasswordChar('*');  // the DDNS password is never shown in the clear

  img1 = Place(new TImage(this, this, "img1"), 8, 400, 265, 39);
  btnFind = Place(new TButton(this, this, "btnFind", "&Find"), 400, 406, 75, 25);
  btnFind->OnClick = [this](TComponent* s) { btnFindClick(s); };
  btnApply = Place(new TButton(this, this, "btnApply", "&Apply"), 481, 406, 75, 25);
  btnApply->OnClick = [this](TComponent* s) { btnApplyClick(s); };
  btnClose = Place(new TButton(this, this, "btnClose", "&Close"), 562, 406, 75, 25);
  btnClose->OnClick = [this](TComponent*) { Close(); };
}

// ---- Start and stop ----

void TfrmMain::FormCreate(TComponent*) {
  frmStrRes = new TfrmStrRes(this);
  const std::string skin = SkinFileBesideProgram();
  if (!skin.empty()) SkinData1->SkinFile = skin;
  SkinData1->Activate();
  ApplyLanguage(*this, "frmMain");
  // Numbered by position after the language is applied, so a mode is known by its number whatever
  // its text reads.
  for (int i = 0; i < cmbIPAssBak->ItemCount() && i < 3; ++i) cmbIPAssBak->SetItemObject(i, i);
  Application().Title = Caption();
  sort_ = app::SortState{};
  LoadLogo();

  ReadAdapters(AdapterList);
  // Each combo entry carries a bare pointer to its card, which AdapterList must keep alive; the
  // cards are freed only in FormDestroy. strnlen bounds the description in case it fills its field
  // without a zero byte.
  for (const auto& card : AdapterList)
    cmbCards->AddItem(AnsiToText(std::string(card->Desc, strnlen(card->Desc, sizeof card->Desc))),
                      reinterpret_cast<intptr_t>(card.get()));
  cmbCards->SetItemIndex(0);
  cmbCardsChange(cmbCards);

  // The tag counts the timer's ticks and is handed to the search as the tick number.
  Timer1->Tag = 0;
  // One identifier for this run, passed along with the search queries and the settings sent by
  // Apply.
  ClientId = TTools::NewGuidString();

  for (size_t i = 0; i < receivers_.size(); ++i) TTools_Net::BindFreePort(*receivers_[i], kReceiverStartPorts[i]);

  bool multicastReady = false;
  // Failure may come as false or as an exception; both lead to the same question below.
  try {
    multicastReady = mcastClient_.ActivateMulticast(app::kMulticastGroup, app::kMulticastPort, options_.multicastInterface) &&
                     mcastServer_.CreateSender(2, options_.multicastInterface);
  } catch (...) {
    multicastReady = false;
  }
  if (!multicastReady) {
    // The user may go on without multicast. With No the form closes before HisiFinder is created,
    // which is why its users test it for null.
    if (wendle::ShowResMessage("IDS_ERRCREATEVASQUESOCKET", "IDS_ERROR", app::kStyleYesNoStop) == IDNO) {
      Close();
      return;
    }
  }

  HisiFinder = options_.libraryPath.empty() ? std::make_unique<TFind_Hisi>()
                                            : std::make_unique<TFind_Hisi>(options_.libraryPath);
  // The poster is given just the window handle; a found device comes back as a WM_HISI_DEVICE
  // message and enters the list through WMHisiDevice.
  HisiFinder->SetCallback(MakeHisiDevicePoster(messages_.Handle()));

  app::rbDns_FixClick(view_);
}

void TfrmMain::LoadLogo() {
  const std::string path = TTools::AppPath() + "logo3.bmp";
  // The logo is optional; without the file the image stays as it is.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  try {
    // The height test also protects the division below.
    if (!img1->LoadFromFile(path) || img1->PictureHeight() <= 0) {
      img1->Clear();  // an unreadable picture, or one without height, leaves the image empty
      return;
    }
    const int height = 39;
    // The height is fixed and the width follows the picture's proportions: 200 by 50 pixels become
    // 39 * 200 / 50 = 156 by 39.
    img1->SetBounds(img1->Left(), img1->Top(), height * img1->PictureWidth() / img1->PictureHeight(), height);
    img1->Stretch = true;
  } catch (...) {
    img1->Clear();
  }
}

// The first search goes out at once instead of waiting for the first timer tick; it leaves the
// device library out.
void TfrmMain::FormShow(TComponent*) {
  ShowSelectedDevice();
  SendSearchQueries(0, false);
}

void TfrmMain::StopEndpoints() {
  for (auto& r : receivers_) {
    // Each receiver has its own try, so one that throws does not keep the next ones open.
    try {
      r->Deactivate();
    } catch (...) {
    }
  }
  try {
    mcastClient_.Deactivate();
    mcastServer_.Deactivate();
  } catch (...) {
  }
}

// Runs once, whether called by closing or by the destructor. The order matters: timer and sockets
// stop first so that nothing new enters the list, then the finder goes, then its queued messages
// are drained, since a running finder could post more after the drain. The list is cleared last.
void TfrmMain::FormClose(TComponent*, TCloseAction&) {
  if (stopped_) return;
  stopped_ = true;
  Timer1->SetEnabled(false);
  StopEndpoints();
  HisiFinder.reset();  // stops the library's search and unloads it
  DrainHisiDevices(messages_.Handle());
  ClearDeviceList();
}

void TfrmMain::FormDestroy(TComponent*) {
  if (destroyed_) return;
  destroyed_ = true;
  // The entries of cmbCards still hold pointers to these cards, so cmbCardsChange must not run
  // after this.
  FreeAdapters(AdapterList);
  delete frmStrRes;  // its folder of language files goes with it
  frmStrRes = nullptr;
}

// ---- Search loop ----

void TfrmMain::Timer1Timer(TComponent*) {
  // The queries of this tick go out before the ageing, and the tag is raised only at the end, so
  // the first tick is number 0.
  SendSearchQueries(Timer1->Tag, false);
  // The expired records have left list_ but live on in this local, so their rows can still be
  // found by pointer.
  auto expired = list_.Age();
  bool selectionGone = false;
  for (const auto& record : expired) {
    if (TListItem* item = ItemOf(record.get())) {
      // Asked before the row is deleted, because afterwards the selection no longer tells whether
      // this row had it.
      selectionGone = selectionGone || item == ListView->Selected();
      ListView->DeleteItem(item);
    }
  }
  // Frees the records only now that no row points at them, and before the panel is refreshed.
  expired.clear();
  if (selectionGone) ShowSelectedDevice();
  UpdateDeviceCount();
  Timer1->Tag = Timer1->Tag + 1;
}

// Passes this form as the services the search rules call for sockets and the library. Only
// btnFindClick asks for the library search; the timer and FormShow do not. The result is always
// true.
bool TfrmMain::SendSearchQueries(int tick, bool withLibrary) {
  app::SendSearchQueries(tick, withLibrary, *this, ClientId);
  return true;
}

// Starts over with an empty list and tick 0, so devices that no longer answer vanish at once
// instead of ageing out.
void TfrmMain::btnFindClick(TComponent*) {
  SetBusy(true);
  ClearDeviceList();
  SendSearchQueries(0, true);
  SetBusy(false);
}

// True means the message was handled. Socket notices other than FD_READ are taken as well but lead
// to nothing.
bool TfrmMain::HandleWindowMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_WENDLE_SOCKET) {
    if (WSAGETSELECTEVENT(lp) == FD_READ) OnSocketEvent(static_cast<SOCKET>(wp));
    return true;
  }
  if (msg == WM_HISI_DEVICE) {
    WMHisiDevice(lp);
    return true;
  }
  return false;
}

// The notice names only the socket handle, so the endpoint is found by comparing it with the
// active ones.
void TfrmMain::OnSocketEvent(SOCKET socket) {
  TUdpEndpoint* binding = nullptr;
  for (auto& r : receivers_) {
    if (r->Active() && r->Socket() == socket) binding = r.get();
  }
  if (mcastClient_.Active() && mcastClient_.Socket() == socket) binding = &mcastClient_;
  if (!binding) return;  // a notice for a socket closed meanwhile
  std::vector<std::uint8_t> data;
  std::string peerIp;
  std::uint16_t peerPort = 0;
  // One datagram is read per notice. If more are waiting, Winsock posts a further FD_READ after
  // the receive call, so no loop is needed.
  if (!binding->Receive(data, peerIp, peerPort)) return;
  IdUDPServer1UDPRead(*binding, data, peerIp, peerPort);
}

// Serves all receivers and the multicast client, not just the first server. A datagram that calls
// for an answer gets it from the socket it came in on and is not parsed as a device; anything else
// goes through the family parsers into the list.
void TfrmMain::IdUDPServer1UDPRead(TUdpEndpoint& binding, const std::vector<std::uint8_t>& data,
                                   const std::string& peerIp, std::uint16_t peerPort) {
  try {
    const std::string answer = app::IpReplyAnswer(data.data(), data.size(), peerIp);
    if (!answer.empty()) {
      binding.SendTo(peerIp, peerPort, reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
      return;
    }
    TDevInfo record;
    if (!app::ParseDatagram(data.data(), data.size(), binding.BufferSize(), &record, this)) return;
    SelectFirstWhenNoneSelected(AddOrUpdateDevice(record));
  } catch (...) {
    // A datagram that raises anywhere on its way is dropped; the next one is handled normally.
  }
}

void TfrmMain::WMHisiDevice(LPARAM lParam) {
  // Takes the record over from the message, so it is freed here on every path; the list is given a
  // reference to it.
  std::unique_ptr<TDevInfo> record = TakeHisiDevice(lParam);
  if (!record) return;
  try {
    SelectFirstWhenNoneSelected(AddOrUpdateDevice(*record));
  } catch (...) {
  }
  UpdateDeviceCount();
}

// Called with the result of AddOrUpdateDevice, so an update never selects anything and an existing
// choice is not moved. The list is sorted by then: row 0 is the top row, not necessarily the new
// device.
void TfrmMain::SelectFirstWhenNoneSelected(bool added) {
  if (added && !ListView->Selected() && ListView->ItemCount() > 0) ListView->SetSelected(ListView->Item(0));
}

// ---- Device list ----

TListItem* TfrmMain::ItemOf(const TDevInfo* record) const {
  for (int i = 0; i < ListView->ItemCount(); ++i) {
    TListItem* item = ListView->Item(i);
    // Compares the address of the record, not its contents, so only pointers to entries held by
    // list_ can match.
    if (item->Data == record) return item;
  }
  return nullptr;
}

void TfrmMain::SetItemTexts(TListItem* item, const TDevInfo& record) {
  const app::RowTexts row = app::RowOf(record);
  item->SetCaption(row.caption);
  // ListViewCompare reads these back by position, so both must keep the order name, IP, port. The
  // list has columns for the caption and the first two only; the port is kept without being
  // displayed.
  item->SetSubItems({row.name, row.ip, row.port});
}

bool TfrmMain::AddOrUpdateDevice(const TDevInfo& record) {
  // Set by the list to its own stored record. The row must point at that one, because the argument
  // is often a local of the caller.
  TDevInfo* entry = nullptr;
  switch (list_.AddOrUpdate(record, &entry)) {
    case app::ListChange::Added: {
      TListItem* item = ListView->AddItem();
      item->Data = entry;
      SetItemTexts(item, *entry);
      ListView->AlphaSort();
      UpdateDeviceCount();
      return true;
    }
    case app::ListChange::Updated:
      if (TListItem* item = ItemOf(entry)) SetItemTexts(item, *entry);
      ListView->AlphaSort();
      ShowSelectedDevice();
      // False means no new row, not a failure.
      return false;
    default:
      return false;
  }
}

void TfrmMain::RemoveEntry(const std::string& mac) {
  TDevInfo* entry = list_.Find(mac);
  if (!entry) return;
  // The row goes first; the other way round its Data would point at a removed record.
  if (TListItem* item = ItemOf(entry)) ListView->DeleteItem(item);
  list_.Remove(mac);
}

void TfrmMain::ClearDeviceList() {
  // Rows before records, as in RemoveEntry. The panel is refreshed at the end, when nothing is
  // selected any more.
  ListView->ClearItems();
  list_.TakeAll();
  UpdateDeviceCount();
  ShowSelectedDevice();
}

void TfrmMain::UpdateDeviceCount() {
  // Counts the rows, so it has to follow each insertion or deletion.
  lblDevNum->SetCaption(GetResString("IDS_DEVCOUNT") + std::to_string(ListView->ItemCount()));
}

// The record belongs to list_; the pointer is good only until that entry is removed, and null
// means no selection.
TDevInfo* TfrmMain::SelectedDevice() const {
  TListItem* item = ListView->Selected();
  return item ? static_cast<TDevInfo*>(item->Data) : nullptr;
}

void TfrmMain::ShowSelectedDevice() { app::ShowSelectedDevice(view_, SelectedDevice()); }

void TfrmMain::ListViewSelectItem(TComponent*, TListItem*, bool) { ShowSelectedDevice(); }

void TfrmMain::ListViewColumnClick(TComponent*, int column) {
  sort_.Click(column);
  ListView->AlphaSort();
}

// Sorting works on the texts in the rows and not on the records, so SetItemTexts has to run before
// AlphaSort.
void TfrmMain::ListViewCompare(TComponent*, TListItem* a, TListItem* b, int& compare) {
  const app::RowTexts ra{a->Caption(), a->SubItem(0), a->SubItem(1), a->SubItem(2)};
  const app::RowTexts rb{b->Caption(), b->SubItem(0), b->SubItem(1), b->SubItem(2)};
  compare = app::CompareRows(ra, rb, sort_);
}

// ---- Apply, Update, adapters ----

void TfrmMain::btnApplyClick(TComponent*) {
  // With no selection a null record is passed on, and the rules decide what to tell the user.
  const app::ApplyResult result = app::ApplyDevice(view_, *this, SelectedDevice(), options_.settings, ClientId);
  if (!result.sent) return;
  // The entry is found again by its key: it may have expired while the dialog was open.
  RemoveEntry(result.mac);
  // Clears the list and searches again, so the device is listed with what it reports after the
  // change.
  btnFindClick(btnApply);
}

void TfrmMain::btnFillClick(TComponent*) {
  // Update is two steps: the adapter's values go into the panel, and only if that succeeds are
  // they applied like a press of Apply.
  if (app::FillFromAdapter(view_, *this)) btnApplyClick(btnFill);
}

void TfrmMain::cmbCardsChange(TComponent*) {
  const int index = cmbCards->ItemIndex();
  // No selected card gives null, which empties the five fields and thereby disables btnFill.
  const auto* card = index >= 0 ? reinterpret_cast<const TNET_CARD*>(cmbCards->ItemObject(index)) : nullptr;
  // Reads at most 128 characters, so a field without a closing zero is not overrun.
  auto text = [](const char* field) { return std::string(field, strnlen(field, 128)); };
  edCurIP->SetText(card ? text(card->IP) : "");
  edCurSubmask->SetText(card ? text(card->Mask) : "");
  edCurGate->SetText(card ? text(card->Gateway) : "");
  edCurDNS->SetText(card ? text(card->DNS1) : "");
  edCurDNS2->SetText(card ? text(card->DNS2) : "");
  edCurIPChange(edCurIP);
}

void TfrmMain::edCurIPChange(TComponent*) { btnFill->SetEnabled(!edCurIP->Text().empty()); }

// ---- Services of the application rules ----

int TfrmMain::ShowResMessage(const std::string& textId, const std::string& captionId, unsigned style) {
  return wendle::ShowResMessage(textId, captionId, style);
}

int TfrmMain::ShowResMessageAbout(const std::string& textId, const std::string& subject, const std::string& captionId,
                                  unsigned style) {
  std::string text = wendle::GetResString(textId);
  // Only the first "%s" is replaced, by plain text replacement, so percent signs in the subject
  // have no effect. A text without the mark is shown unchanged.
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, subject);
  return ShowMessageBox(text, wendle::GetResString(captionId), style);
}

bool TfrmMain::AskAccount(const std::string& presetUser, const std::string& presetPassword, std::string* user,
                          std::string* password) {
  // The qualifier picks the free function; the bare name would find this method.
  return main::AskAccount(this, presetUser, presetPassword, user, password);
}

IDatagramSocket* TfrmMain::Socket(WendleEndpoint endpoint) {
  TUdpEndpoint* e = nullptr;
  switch (endpoint) {
    case WendleEndpoint::UdpServer1: e = receivers_[0].get(); break;
    case WendleEndpoint::UdpServer2: e = receivers_[1].get(); break;
    case WendleEndpoint::UdpServer3: e = receivers_[2].get(); break;
    case WendleEndpoint::UdpServer4: e = receivers_[3].get(); break;
    case WendleEndpoint::UdpServer5: e = receivers_[4].get(); break;
    case WendleEndpoint::MulticastSender: e = &mcastServer_; break;
    default: break;
  }
  // An endpoint that is not active counts as missing, so callers get either a working socket or
  // null, as they do for an endpoint not listed above.
  return e && e->Active() ? e : nullptr;
}

// Without a finder this reports failure instead of calling into the library.
bool TfrmMain::HisiConfig(const TDevInfo& record) { return HisiFinder && HisiFinder->Config(record); }

void TfrmMain::SetBusy(bool busy) { Application().SetBusyCursor(busy); }

// The leading :: reaches the Windows function; without it the method would call itself. The
// calling thread is blocked for the whole time.
void TfrmMain::Sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

void TfrmMain::LibrarySearch() {
  if (HisiFinder) HisiFinder->Search();
}

}  // namespace wendle::main
