#pragma once
// The camera's seven parameter blocks and its two status replies, as the control keeps them.
// On the "MO_M" wire a block is the packed sequence of its fields (ParamBlocks.cpp holds each
// block's field table). Numbers are held here as host values: 16- and 32-bit fields travel
// little-endian, CameraPort big-endian; IPv4 addresses are four bytes in network order.
// Text fields keep their whole width, bytes after the terminator included, because a set sends
// the copy back exactly as the last reply left it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/PacketCodec.h"
#include "corvane/core/MomCommands.h"

struct ManagementUser {
  char UserName[13] = {};
  char UserPwd[13] = {};
  std::uint8_t UserPri = 0;
};

struct ManagementParams {
  std::uint8_t Model[4] = {};       // read-only: never sent in a set
  std::uint8_t SysVersion[4] = {};  // read-only
  std::uint8_t AppVersion[4] = {};  // read-only
  std::uint8_t IP[4] = {};
  std::uint8_t Mask[4] = {};
  std::uint8_t Gateway[4] = {};
  std::uint8_t DNS[4] = {};
  std::uint16_t CameraPort = 0;
  char Alias[21] = {};  // UTF-8
  ManagementUser Users[8];
  std::uint8_t UserTableSpare = 0;
  char SmtpSvrTail[21] = {};  // characters 21 to 40 of the SMTP server name
  std::uint8_t MotionEnabled = 0;
  std::uint32_t MotionSensitivity = 0;
  std::uint16_t MotionSpare[4] = {};
  std::uint8_t ExternEnabled = 0;
  std::uint8_t FtpEnabled = 0;
  char FtpSvr[21] = {};
  char FtpUser[21] = {};
  char FtpPwd[21] = {};
  std::uint8_t MailEnabled = 0;
  char Sender[41] = {};
  char Receiver[41] = {};
  char SmtpSvr[21] = {};  // characters 1 to 20 of the SMTP server name
  char SmtpUser[21] = {};
  char SmtpPwd[21] = {};
  std::uint8_t MailImageNumber = 0;
  std::uint8_t MailSpare[19] = {};
  std::uint8_t UpnpEnabled = 0;
  std::uint8_t MailImageInterval = 0;
  std::uint32_t CommBaud = 0;
  std::uint8_t DecoderProtocol = 0;
  std::uint8_t SelfDecoderCommandBytes = 0;
  std::uint8_t SelfDecoderCommands[94][20] = {};  // [Command][ByteNumber]
  std::uint8_t IOLinkage = 0;
  std::uint8_t ScheduleEnabled = 0;  // optional in a reply
  // Optional in a reply. Slot (hour, quarter) of day d is bit (quarter + 4 * (hour % 8)) of
  // Schedule[d][hour / 8].
  std::uint32_t Schedule[7][3] = {};
};

struct Net2Params {
  std::uint8_t PPPoEEnabled = 0;
  char PPPoEUser[21] = {};  // short form: the whole name up to 20 characters, else its first 20
  char PPPoEPwd[21] = {};
  std::uint8_t MailInetIP = 0;
  std::uint8_t DDNSEnabled = 0;
  char DDNSSvr[21] = {};
  std::uint16_t DDNSPort = 0;
  char DDNSUser[21] = {};
  char DDNSPwd[21] = {};
  char DDNSName[41] = {};
  char PPPoEUserLong[41] = {};  // optional in a reply: the whole name when it is 21 to 40 characters
};

struct Mail2Params {
  char Receiver2[41] = {};
  char Receiver3[41] = {};
  char Receiver4[41] = {};
  std::uint16_t SmtpPort = 0;  // optional in a reply
};

struct WLanParams {
  std::uint8_t WLanEnabled = 0;
  char WLanSSID[41] = {};
  std::uint8_t WLanEncryped = 0;
  std::uint8_t WepDefKey = 0;
  char WepKey1[30] = {};
  char WepKey2[30] = {};
  char WepKey3[30] = {};
  char WepKey4[30] = {};
  // Optional in a reply from here on.
  std::int8_t WepAuthType = 0;
  std::int8_t WepKeyFormat = 0;
  std::int8_t WepKey1Bits = 0;
  std::int8_t WepKey2Bits = 0;
  std::int8_t WepKey3Bits = 0;
  std::int8_t WepKey4Bits = 0;
  std::int8_t WLanChannel = 0;
  std::int8_t WLanMode = 0;
  char WpaPSK[65] = {};  // a reply carries the first 64 bytes, a set all 65
};

struct Ftp2Params {
  std::uint8_t Ftp2Enabled = 0;
  char Ftp2Server[65] = {};
  std::uint16_t Ftp2Port = 0;
  char Ftp2User[65] = {};
  char Ftp2Pwd[65] = {};
  std::int8_t Ftp2Mode = 0;
  char Ftp2Dir[65] = {};
  std::uint16_t Ftp2Interval = 0;
  std::uint16_t Ftp2Interval2 = 0;  // optional in a reply
};

struct DatetimeParams {
  std::uint8_t NTPEnabled = 0;
  char NTPServer[65] = {};
  std::uint16_t NTPInterval = 0;
  std::int32_t TimeZone = 0;    // passed through without a unit
  std::int32_t DeviceTime = 0;  // passed through without a unit
};

struct OtherDevice {
  char Msid[13] = {};
  char Alias[21] = {};  // UTF-8
  char Host[65] = {};
  std::uint16_t Port = 0;
  char User[13] = {};
  char Pwd[13] = {};
  std::int8_t Mode = 0;
};

struct OtherDevicesParams {
  static constexpr int kCount = 9;
  static constexpr int kRequiredCount = 4;  // entries 4 to 8 are optional in a reply
  OtherDevice Devices[kCount];
};

struct DDNSStatusReply {
  std::uint8_t DDNSStatus = 0;
  std::uint8_t OrayType = 0;      // optional
  char OrayDomains[200] = {};     // optional
};

struct UPNPStatusReply {
  std::uint8_t UPNPStatus = 0;
};

// The reply form comes from the camera; the set form goes to it. They differ only in that a
// ManagementParams set leaves out Model, SysVersion and AppVersion and that a WLanParams set
// carries WpaPSK with 65 bytes instead of 64.
enum class BlockForm { Reply, Set };

// Command codes and wire sizes of each block (set values are 0 for the status replies, which are
// never set).
template <class Block> struct ParamBlockTraits;
#define CORVANE_PARAM_BLOCK_TRAITS(Block, reply, set, replySize, setSize)     \
  template <> struct ParamBlockTraits<Block> {                                \
    static constexpr std::int16_t kReplyCommand = reply;                      \
    static constexpr std::int16_t kSetCommand = set;                          \
    static constexpr std::int32_t kReplySize = replySize;                     \
    static constexpr std::int32_t kSetSize = setSize;                         \
  }
CORVANE_PARAM_BLOCK_TRAITS(ManagementParams, MOM_CMD_PARAMS, MOM_CMD_SET_PARAMS, 2507, 2495);
CORVANE_PARAM_BLOCK_TRAITS(Net2Params, MOM_CMD_NET2, MOM_CMD_SET_NET2, 192, 192);
CORVANE_PARAM_BLOCK_TRAITS(Mail2Params, MOM_CMD_MAIL2, MOM_CMD_SET_MAIL2, 125, 125);
CORVANE_PARAM_BLOCK_TRAITS(WLanParams, MOM_CMD_WLAN, MOM_CMD_SET_WLAN, 236, 237);
CORVANE_PARAM_BLOCK_TRAITS(Ftp2Params, MOM_CMD_FTP2, MOM_CMD_SET_FTP2, 268, 268);
CORVANE_PARAM_BLOCK_TRAITS(DatetimeParams, MOM_CMD_DATETIME, MOM_CMD_SET_DATETIME, 76, 76);
CORVANE_PARAM_BLOCK_TRAITS(OtherDevicesParams, MOM_CMD_OTHER_DEVICES, MOM_CMD_SET_OTHER_DEVICES, 1152, 1152);
CORVANE_PARAM_BLOCK_TRAITS(DDNSStatusReply, MOM_CMD_DDNS_STATUS, 0, 202, 0);
CORVANE_PARAM_BLOCK_TRAITS(UPNPStatusReply, MOM_CMD_UPNP_STATUS, 0, 1, 0);
#undef CORVANE_PARAM_BLOCK_TRAITS

// Reads a reply from the payload of the packet that recv.CheckCommand last accepted, field by
// field. The block is zero-filled first. Optional fields missing from the end of the payload stay
// zero; once a field is missing (the payload ends before it, or inside it) every later field
// counts as missing too. Returns false, with the block zero-filled again, when a required field
// is missing: the reply is then dropped. Bytes after the last field are ignored.
bool ReadParamBlock(CRecv_t& recv, ManagementParams& block);
bool ReadParamBlock(CRecv_t& recv, Net2Params& block);
bool ReadParamBlock(CRecv_t& recv, Mail2Params& block);
bool ReadParamBlock(CRecv_t& recv, WLanParams& block);
bool ReadParamBlock(CRecv_t& recv, Ftp2Params& block);
bool ReadParamBlock(CRecv_t& recv, DatetimeParams& block);
bool ReadParamBlock(CRecv_t& recv, OtherDevicesParams& block);
bool ReadParamBlock(CRecv_t& recv, DDNSStatusReply& block);
bool ReadParamBlock(CRecv_t& recv, UPNPStatusReply& block);

// Appends every field of the given form to a packet started with CSend::Init. False when the
// packet could not grow (what was appended stays).
bool AppendParamBlock(CSend& send, const ManagementParams& block, BlockForm form);
bool AppendParamBlock(CSend& send, const Net2Params& block, BlockForm form);
bool AppendParamBlock(CSend& send, const Mail2Params& block, BlockForm form);
bool AppendParamBlock(CSend& send, const WLanParams& block, BlockForm form);
bool AppendParamBlock(CSend& send, const Ftp2Params& block, BlockForm form);
bool AppendParamBlock(CSend& send, const DatetimeParams& block, BlockForm form);
bool AppendParamBlock(CSend& send, const OtherDevicesParams& block, BlockForm form);
bool AppendParamBlock(CSend& send, const DDNSStatusReply& block, BlockForm form);
bool AppendParamBlock(CSend& send, const UPNPStatusReply& block, BlockForm form);

// Builds the whole "MO_M" set packet of a block (Init with its set command, the set form,
// EncodeCommand), ready for CSend::Send_t.
template <class Block>
bool BuildSetPacket(CSend& send, const Block& block) {
  static_assert(ParamBlockTraits<Block>::kSetCommand != 0, "this reply is never set");
  return send.Init(ParamBlockTraits<Block>::kSetCommand, kMomTag) &&
         AppendParamBlock(send, block, BlockForm::Set) && send.EncodeCommand();
}

// The text of a text field: up to its first NUL, or the whole field when it holds none.
std::string BlockText(const char* field, std::size_t width);
template <std::size_t N>
std::string BlockText(const char (&field)[N]) {
  return BlockText(field, N);
}
