/*
 * Defines the message texts and a lookup table over them from a single list, so a text and its
 * table entry cannot drift apart. The list macro is expanded twice with different row macros:
 * first into three character arrays per key, then into one entry per key that points at those
 * arrays. The arrays therefore have to come before the table. Code can name a single text by its
 * variable or walk the table with the pointer and size functions. A new key must be added both to
 * this list and to the key list in the header.
 */
#include "tallowmere/language.h"

// key, Traditional Chinese, Simplified Chinese, English
#define TALLOWMERE_TEXTS(X)                                                                         \
  X(upgrade_ok, "升級中... 在攝像機再次被搜尋到之前請勿關閉攝像機電源 !",                          \
    "升级中... 在摄像机再次被搜索到之前请勿关闭摄像机电源 !",                                      \
    "Upgrading... Don't shutdown the power of the camera before it has been searched again !")      \
  X(err_nofind, "找不到攝像機 !", "找不到摄像机 !", "No camera found !")                             \
  X(ocx_ver, "控件版本", "控件版本", "OCX Version")                                                 \
  X(tallowmere_ver, "Tallowmere 版本", "Tallowmere 版本", "Tallowmere Version")                      \
  X(about, "關於 Tallowmere", "关于 Tallowmere", "About Tallowmere")                                 \
  X(flush_arp, "清除 ARP 緩存", "清除 ARP 缓存", "Flush Arp Buffer")                                 \
  X(update, "刷新攝像機列表", "刷新摄像机列表", "Refresh Camera List")                               \
  X(upgrade_firmware, "升級韌體", "升级固件", "Upgrade Firmware")                                    \
  X(network_configuration, "網路設定", "网络设置", "Network Configuration")                          \
  X(basic_properties, "基本屬性", "基本属性", "Basic Properties")                                    \
  X(anonymous, "匿名", "匿名", "Anonymous")                                                          \
  X(err_appware, "網頁介面不存在, 雙擊以升級 !", "网页界面不存在, 双击以升级 !",                    \
    "Web UI doest not exist, dbclick to upgrade !")                                                 \
  X(err_subnet, "子網不匹配, 雙擊以修改 !", "子网不匹配, 双击以修改 !",                              \
    "Subnet doesn't match, dbclick to change !")                                                    \
  X(err_thread, "線程錯誤 !", "线程错误 !", "Thread Error !")                                        \
  X(err_socket, "網路通訊錯誤 !", "网络通讯错误 !", "Socket Error !")                                \
  X(title, "Tallowmere", "Tallowmere", "Tallowmere")                                                 \
  X(exit, "退出", "退出", "Exit")                                                                    \
  X(lang_auto, "自動", "自动", "Auto")                                                               \
  X(aw_ver, "網頁介面版本", "网页界面版本", "Web UI Version")                                        \
  X(sw_ver, "系統韌體版本", "系统固件版本", "System Firmware Version")                               \
  X(id, "設備編號", "设备编号", "Device ID")                                                         \
  X(ok, "確定", "确定", "OK")                                                                        \
  X(upgrade_aw, "升級網頁介面", "升级网页界面", "Upgrade Web UI")                                    \
  X(upgrade_sw, "升級系統韌體", "升级系统固件", "Upgrade System Firmware")                           \
  X(pwd, "密碼", "密码", "Password")                                                                 \
  X(user, "用戶名", "用户名", "User")                                                                \
  X(err_file, "無法開啟檔案 !", "无法打开文件 !", "Cannot open the file !")                          \
  X(err_aw, "網頁介面檔案錯誤 !", "网页界面文件错误 !", "Error file of Web UI !")                    \
  X(err_sw, "系統韌體檔案錯誤 !", "系统固件文件错误 !", "Error file of System Firmware !")           \
  X(err_echo, "未知的回應 !", "未知的回应 !", "Unknown echo !")                                      \
  X(err_refused, "被攝像機拒絕 !", "被摄像机拒绝 !", "Refused by the camera !")                      \
  X(err_timeout, "逾時 !", "超时 !", "Time out !")                                                   \
  X(err_busy, "攝像機忙碌中 !", "摄像机忙 !", "The camera is busy !")                                \
  X(err_auth, "用戶名或密碼錯誤 !", "用户名或密码错误 !", "Incorrect user or password !")            \
  X(err_connect, "無法連接攝像機 !", "无法连接摄像机 !", "Cannot connect the camera !")              \
  X(err_id, "設備編號錯誤 !", "设备编号错误 !", "Incorrect device ID !")                             \
  X(cancel, "取消", "取消", "Cancel")                                                                \
  X(dhcp, "從 DHCP 伺服器取得 IP", "从 DHCP 服务器获取 IP", "Obtain IP from DHCP server")            \
  X(ip, "IP 位址", "IP 地址", "IP Address")                                                          \
  X(mask, "子網路遮罩", "子网掩码", "Subnet Mask")                                                   \
  X(gateway, "閘道", "网关", "Gateway")                                                              \
  X(dns, "DNS 伺服器", "DNS 服务器", "DNS Server")                                                   \
  X(port, "Http 連接埠", "Http 端口", "Http Port")                                                   \
  X(err_port, "Http 連接埠設定不合法 !", "Http 端口设置不合法 !", "The Http Port setting is illegal !") \
  X(err_ip, "IP 位址設定不合法 !", "IP 地址设置不合法 !", "The IP Address setting is illegal !")     \
  X(err_mask, "子網路遮罩設定不合法 !", "子网掩码设置不合法 !",                                      \
    "The Subnet Mask setting is illegal !")                                                         \
  X(err_dns, "DNS 伺服器設定不合法 !", "DNS 服务器设置不合法 !", "The DNS Server setting is illegal !") \
  X(err_gateway, "閘道設定不合法 !", "网关设置不合法 !", "The Gateway setting is illegal !")

// For the key ok this gives g_str_tcn_ok, g_str_scn_ok and g_str_ok, the last holding "OK".
// Constants at namespace scope are normally private to their file; the extern declarations in the
// included header are what let other files link to these.
#define TALLOWMERE_DEFINE_TEXTS(key, tcn, scn, en) \
  const char g_str_tcn_##key[] = tcn;               \
  const char g_str_scn_##key[] = scn;               \
  const char g_str_##key[] = en;
// The row macro ends its own statements, so no semicolon follows. A key that stands in the header
// but not in the list is declared without a definition, and using its text fails at link time.
TALLOWMERE_TEXTS(TALLOWMERE_DEFINE_TEXTS)
#undef TALLOWMERE_DEFINE_TEXTS

namespace {

// #key makes the key's spelling the first member, for example "ok". The members are filled by
// position, and the three texts have the same type, so a changed order here or in LanguageEntry
// would compile and silently swap languages. The closing comma separates the entries and is
// allowed after the last one.
#define TALLOWMERE_ENTRY(key, tcn, scn, en) {#key, g_str_tcn_##key, g_str_scn_##key, g_str_##key},
// Entries keep the order of the list. They hold pointers to the arrays above, not copies of the
// texts.
const LanguageEntry kTable[] = {TALLOWMERE_TEXTS(TALLOWMERE_ENTRY)};
#undef TALLOWMERE_ENTRY

}  // namespace

const LanguageEntry* LanguageTable() { return kTable; }
// Computed here because the array type is visible only in this file. LanguageTable returns a bare
// pointer and the table has no end mark, so a loop over it must stop at this count.
std::size_t LanguageTableSize() { return sizeof kTable / sizeof kTable[0]; }
