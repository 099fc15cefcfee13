#pragma once
// The message table: 48 keys, each with a Traditional Chinese, a Simplified Chinese and an English
// text (UTF-8). The program reads the English texts and uses each as the source text of the
// translation lookup; the Chinese texts are those of translations/*.ts (a test compares them).
#include <cstddef>

// X(key) for every key, in table order.
#define TALLOWMERE_LANGUAGE_KEYS(X)                                                                  \
  X(upgrade_ok) X(err_nofind) X(ocx_ver) X(tallowmere_ver) X(about) X(flush_arp) X(update)            \
  X(upgrade_firmware) X(network_configuration) X(basic_properties) X(anonymous) X(err_appware)       \
  X(err_subnet) X(err_thread) X(err_socket) X(title) X(exit) X(lang_auto) X(aw_ver) X(sw_ver) X(id)  \
  X(ok) X(upgrade_aw) X(upgrade_sw) X(pwd) X(user) X(err_file) X(err_aw) X(err_sw) X(err_echo)       \
  X(err_refused) X(err_timeout) X(err_busy) X(err_auth) X(err_connect) X(err_id) X(cancel) X(dhcp)   \
  X(ip) X(mask) X(gateway) X(dns) X(port) X(err_port) X(err_ip) X(err_mask) X(err_dns) X(err_gateway)

#define TALLOWMERE_DECLARE_TEXTS(key) \
  extern const char g_str_tcn_##key[]; \
  extern const char g_str_scn_##key[]; \
  extern const char g_str_##key[];
TALLOWMERE_LANGUAGE_KEYS(TALLOWMERE_DECLARE_TEXTS)
#undef TALLOWMERE_DECLARE_TEXTS

struct LanguageEntry {
  const char* key;
  const char* tcn;
  const char* scn;
  const char* en;
};

// The whole table in key order.
const LanguageEntry* LanguageTable();
std::size_t LanguageTableSize();
