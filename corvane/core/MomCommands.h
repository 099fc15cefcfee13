#pragma once
// "MO_M" command codes of the management channel: the parameter blocks and status questions (the
// get the control sends, the reply the camera sends back, the set the control sends), and the
// camera's reboot, reset, DDNS restart and firmware upload. The login and keep-alive commands are
// those of the login exchange.
#include <cstdint>

constexpr char kMomTag[] = "MO_M";

constexpr std::int16_t MOM_CMD_GET_PARAMS = 4;
constexpr std::int16_t MOM_CMD_PARAMS = 5;
constexpr std::int16_t MOM_CMD_SET_PARAMS = 6;
constexpr std::int16_t MOM_CMD_SET_DEFAULTS = 10;
constexpr std::int16_t MOM_CMD_REBOOT = 11;
constexpr std::int16_t MOM_CMD_UPGRADE_SYSWARE = 12;
constexpr std::int16_t MOM_CMD_UPGRADE_APPWARE = 13;
constexpr std::int16_t MOM_CMD_GET_NET2 = 17;
constexpr std::int16_t MOM_CMD_NET2 = 18;
constexpr std::int16_t MOM_CMD_SET_NET2 = 19;
constexpr std::int16_t MOM_CMD_GET_DDNS_STATUS = 26;
constexpr std::int16_t MOM_CMD_DDNS_STATUS = 27;
constexpr std::int16_t MOM_CMD_RESTART_DDNS = 28;
constexpr std::int16_t MOM_CMD_GET_MAIL2 = 29;
constexpr std::int16_t MOM_CMD_MAIL2 = 30;
constexpr std::int16_t MOM_CMD_SET_MAIL2 = 31;
constexpr std::int16_t MOM_CMD_GET_WLAN = 32;
constexpr std::int16_t MOM_CMD_WLAN = 33;
constexpr std::int16_t MOM_CMD_SET_WLAN = 34;
constexpr std::int16_t MOM_CMD_GET_FTP2 = 35;
constexpr std::int16_t MOM_CMD_FTP2 = 36;
constexpr std::int16_t MOM_CMD_SET_FTP2 = 37;
constexpr std::int16_t MOM_CMD_GET_DATETIME = 38;
constexpr std::int16_t MOM_CMD_DATETIME = 39;
constexpr std::int16_t MOM_CMD_SET_DATETIME = 40;
constexpr std::int16_t MOM_CMD_GET_UPNP_STATUS = 41;
constexpr std::int16_t MOM_CMD_UPNP_STATUS = 42;
constexpr std::int16_t MOM_CMD_GET_OTHER_DEVICES = 43;
constexpr std::int16_t MOM_CMD_OTHER_DEVICES = 44;
constexpr std::int16_t MOM_CMD_SET_OTHER_DEVICES = 45;
