#include "corvane/core/ParamBlocks.h"

#include <cstring>

#include "corvane/core/BlockFieldIo.h"

// Each Visit function is one block's field table in wire order. B is the block, const when the
// table is written out.
namespace {

constexpr FieldNeed R = FieldNeed::Required;
constexpr FieldNeed O = FieldNeed::Optional;

template <class Io, class B>
void VisitManagementParams(Io& io, B& b, BlockForm form) {
  if (form == BlockForm::Reply) {  // read-only, never sent back
    io.Bytes(b.Model, 4, R);
    io.Bytes(b.SysVersion, 4, R);
    io.Bytes(b.AppVersion, 4, R);
  }
  io.Bytes(b.IP, 4, R);
  io.Bytes(b.Mask, 4, R);
  io.Bytes(b.Gateway, 4, R);
  io.Bytes(b.DNS, 4, R);
  io.U16BigEndian(b.CameraPort, R);
  io.Text(b.Alias, R);
  for (auto& user : b.Users) {
    io.Text(user.UserName, R);
    io.Text(user.UserPwd, R);
    io.U8(user.UserPri, R);
  }
  io.U8(b.UserTableSpare, R);
  io.Text(b.SmtpSvrTail, R);
  io.U8(b.MotionEnabled, R);
  io.U32(b.MotionSensitivity, R);
  io.U16Group(b.MotionSpare, 4, R);
  io.U8(b.ExternEnabled, R);
  io.U8(b.FtpEnabled, R);
  io.Text(b.FtpSvr, R);
  io.Text(b.FtpUser, R);
  io.Text(b.FtpPwd, R);
  io.U8(b.MailEnabled, R);
  io.Text(b.Sender, R);
  io.Text(b.Receiver, R);
  io.Text(b.SmtpSvr, R);
  io.Text(b.SmtpUser, R);
  io.Text(b.SmtpPwd, R);
  io.U8(b.MailImageNumber, R);
  io.Bytes(b.MailSpare, sizeof b.MailSpare, R);
  io.U8(b.UpnpEnabled, R);
  io.U8(b.MailImageInterval, R);
  io.U32(b.CommBaud, R);
  io.U8(b.DecoderProtocol, R);
  io.U8(b.SelfDecoderCommandBytes, R);
  io.Bytes(b.SelfDecoderCommands, sizeof b.SelfDecoderCommands, R);
  io.U8(b.IOLinkage, R);
  io.U8(b.ScheduleEnabled, O);
  io.U32Group(&b.Schedule[0][0], 7 * 3, O);  // one field: all seven days or none
}
static_assert(sizeof(ManagementParams::SelfDecoderCommands) == 1880, "94 commands of 20 bytes");

template <class Io, class B>
void VisitNet2Params(Io& io, B& b, BlockForm) {
  io.U8(b.PPPoEEnabled, R);
  io.Text(b.PPPoEUser, R);
  io.Text(b.PPPoEPwd, R);
  io.U8(b.MailInetIP, R);
  io.U8(b.DDNSEnabled, R);
  io.Text(b.DDNSSvr, R);
  io.U16(b.DDNSPort, R);
  io.Text(b.DDNSUser, R);
  io.Text(b.DDNSPwd, R);
  io.Text(b.DDNSName, R);
  io.Text(b.PPPoEUserLong, O);
}

template <class Io, class B>
void VisitMail2Params(Io& io, B& b, BlockForm) {
  io.Text(b.Receiver2, R);
  io.Text(b.Receiver3, R);
  io.Text(b.Receiver4, R);
  io.U16(b.SmtpPort, O);
}

template <class Io, class B>
void VisitWLanParams(Io& io, B& b, BlockForm form) {
  io.U8(b.WLanEnabled, R);
  io.Text(b.WLanSSID, R);
  io.U8(b.WLanEncryped, R);
  io.U8(b.WepDefKey, R);
  io.Text(b.WepKey1, R);
  io.Text(b.WepKey2, R);
  io.Text(b.WepKey3, R);
  io.Text(b.WepKey4, R);
  io.S8(b.WepAuthType, O);
  io.S8(b.WepKeyFormat, O);
  io.S8(b.WepKey1Bits, O);
  io.S8(b.WepKey2Bits, O);
  io.S8(b.WepKey3Bits, O);
  io.S8(b.WepKey4Bits, O);
  io.S8(b.WLanChannel, O);
  io.S8(b.WLanMode, O);
  // The reply carries 64 bytes, so the last byte of the copy stays zero and the text read from a
  // reply is at most 64 characters; the set sends all 65.
  io.Bytes(b.WpaPSK, form == BlockForm::Reply ? 64 : 65, O);
}
static_assert(sizeof(WLanParams::WpaPSK) == 65, "the copy holds the set form's width");

template <class Io, class B>
void VisitFtp2Params(Io& io, B& b, BlockForm) {
  io.U8(b.Ftp2Enabled, R);
  io.Text(b.Ftp2Server, R);
  io.U16(b.Ftp2Port, R);
  io.Text(b.Ftp2User, R);
  io.Text(b.Ftp2Pwd, R);
  io.S8(b.Ftp2Mode, R);
  io.Text(b.Ftp2Dir, R);
  io.U16(b.Ftp2Interval, R);
  io.U16(b.Ftp2Interval2, O);
}

template <class Io, class B>
void VisitDatetimeParams(Io& io, B& b, BlockForm) {
  io.U8(b.NTPEnabled, R);
  io.Text(b.NTPServer, R);
  io.U16(b.NTPInterval, R);
  io.S32(b.TimeZone, R);
  io.S32(b.DeviceTime, R);
}

template <class Io, class B>
void VisitOtherDevicesParams(Io& io, B& b, BlockForm) {
  for (int i = 0; i < OtherDevicesParams::kCount; ++i) {
    const FieldNeed need = i < OtherDevicesParams::kRequiredCount ? R : O;
    auto& d = b.Devices[i];
    io.Text(d.Msid, need);
    io.Text(d.Alias, need);
    io.Text(d.Host, need);
    io.U16(d.Port, need);
    io.Text(d.User, need);
    io.Text(d.Pwd, need);
    io.S8(d.Mode, need);
  }
}

template <class Io, class B>
void VisitDDNSStatusReply(Io& io, B& b, BlockForm) {
  io.U8(b.DDNSStatus, R);
  io.U8(b.OrayType, O);
  io.Text(b.OrayDomains, O);
}

template <class Io, class B>
void VisitUPNPStatusReply(Io& io, B& b, BlockForm) {
  io.U8(b.UPNPStatus, R);
}

template <class B>
bool ReadWith(CRecv_t& recv, B& block, void (*visit)(BlockFieldReader&, B&, BlockForm)) {
  block = B{};
  BlockFieldReader io(recv);
  visit(io, block, BlockForm::Reply);
  if (io.MissingRequired()) {
    block = B{};
    return false;
  }
  return true;
}

template <class B>
bool AppendWith(CSend& send, const B& block, BlockForm form,
                void (*visit)(BlockFieldWriter&, const B&, BlockForm)) {
  BlockFieldWriter io(send);
  visit(io, block, form);
  return io.Ok();
}

}  // namespace

bool ReadParamBlock(CRecv_t& recv, ManagementParams& block) {
  return ReadWith(recv, block, VisitManagementParams<BlockFieldReader, ManagementParams>);
}
bool ReadParamBlock(CRecv_t& recv, Net2Params& block) {
  return ReadWith(recv, block, VisitNet2Params<BlockFieldReader, Net2Params>);
}
bool ReadParamBlock(CRecv_t& recv, Mail2Params& block) {
  return ReadWith(recv, block, VisitMail2Params<BlockFieldReader, Mail2Params>);
}
bool ReadParamBlock(CRecv_t& recv, WLanParams& block) {
  return ReadWith(recv, block, VisitWLanParams<BlockFieldReader, WLanParams>);
}
bool ReadParamBlock(CRecv_t& recv, Ftp2Params& block) {
  return ReadWith(recv, block, VisitFtp2Params<BlockFieldReader, Ftp2Params>);
}
bool ReadParamBlock(CRecv_t& recv, DatetimeParams& block) {
  return ReadWith(recv, block, VisitDatetimeParams<BlockFieldReader, DatetimeParams>);
}
bool ReadParamBlock(CRecv_t& recv, OtherDevicesParams& block) {
  return ReadWith(recv, block, VisitOtherDevicesParams<BlockFieldReader, OtherDevicesParams>);
}
bool ReadParamBlock(CRecv_t& recv, DDNSStatusReply& block) {
  return ReadWith(recv, block, VisitDDNSStatusReply<BlockFieldReader, DDNSStatusReply>);
}
bool ReadParamBlock(CRecv_t& recv, UPNPStatusReply& block) {
  return ReadWith(recv, block, VisitUPNPStatusReply<BlockFieldReader, UPNPStatusReply>);
}

bool AppendParamBlock(CSend& send, const ManagementParams& block, BlockForm form) {
  return AppendWith(send, block, form, VisitManagementParams<BlockFieldWriter, const ManagementParams>);
}
bool AppendParamBlock(CSend& send, const Net2Params& block, BlockForm form) {
  return AppendWith(send, block, form, VisitNet2Params<BlockFieldWriter, const Net2Params>);
}
bool AppendParamBlock(CSend& send, const Mail2Params& block, BlockForm form) {
  return AppendWith(send, block, form, VisitMail2Params<BlockFieldWriter, const Mail2Params>);
}
bool AppendParamBlock(CSend& send, const WLanParams& block, BlockForm form) {
  return AppendWith(send, block, form, VisitWLanParams<BlockFieldWriter, const WLanParams>);
}
bool AppendParamBlock(CSend& send, const Ftp2Params& block, BlockForm form) {
  return AppendWith(send, block, form, VisitFtp2Params<BlockFieldWriter, const Ftp2Params>);
}
bool AppendParamBlock(CSend& send, const DatetimeParams& block, BlockForm form) {
  return AppendWith(send, block, form, VisitDatetimeParams<BlockFieldWriter, const DatetimeParams>);
}
bool AppendParamBlock(CSend& send, const OtherDevicesParams& block, BlockForm form) {
  return AppendWith(send, block, form, VisitOtherDevicesParams<BlockFieldWriter, const OtherDevicesParams>);
}
bool AppendParamBlock(CSend& send, const DDNSStatusReply& block, BlockForm form) {
  return AppendWith(send, block, form, VisitDDNSStatusReply<BlockFieldWriter, const DDNSStatusReply>);
}
bool AppendParamBlock(CSend& send, const UPNPStatusReply& block, BlockForm form) {
  return AppendWith(send, block, form, VisitUPNPStatusReply<BlockFieldWriter, const UPNPStatusReply>);
}

std::string BlockText(const char* field, std::size_t width) {
  if (!field) return std::string();
  const void* nul = std::memchr(field, 0, width);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
  return std::string(field, length);
}
