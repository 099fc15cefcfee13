// The two carried language tables: same sections and keys, the English texts, the escapes they use.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "wendle/base/IniText.h"
#include "wendle/base/IpText.h"
#include "wendle/lang/StrResourceData.h"

namespace {

using wendle::IniText;

IniText English() {
  return IniText(reinterpret_cast<const char*>(wendle::kEnglishLanguageTable), wendle::kEnglishLanguageTableSize);
}
IniText Chinese() {
  return IniText(reinterpret_cast<const char*>(wendle::kChineseLanguageTable), wendle::kChineseLanguageTableSize);
}

// Flattens a table to "section/key" names in lower case and leaves the values out, so two tables
// compare by structure alone, whatever the case. The key btnUpgrade.caption of Form_frmMain
// becomes "form_frmmain/btnupgrade.caption".
std::set<std::string> Keys(const IniText& ini) {
  std::set<std::string> keys;
  for (const auto& s : ini.Sections()) {
    for (const auto& kv : s.keys) {
      std::string k = s.name + "/" + kv.first;
      // std::tolower is undefined for negative values other than EOF, and a byte above 127 is
      // negative where char is signed, so each byte passes through unsigned char first.
      for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The insertion happens inside the check. A repeated key, even one that differs only in
      // case, is reported and the walk goes on, with the set holding it once.
      EXPECT_TRUE(keys.insert(k).second) << "duplicate key " << k;
    }
  }
  return keys;
}

TEST(LanguageTables, BothEditionsCarryTheSameKeys) {
  const std::set<std::string> en = Keys(English()), cn = Keys(Chinese());
  // 81, the four refusal messages of Apply and the two firmware file filters.
  EXPECT_EQ(en.size(), 87u);
  EXPECT_EQ(en, cn);
  for (const IniText& ini : {English(), Chinese()}) {
    // Sections are addressed by position below, so a wrong count has to stop the test before index
    // 3 is used. The first and the last hold 45 + 30 = 75 of the 87 keys, which leaves 12 for the
    // two between them.
    ASSERT_EQ(ini.Sections().size(), 4u);
    EXPECT_EQ(ini.Sections()[0].keys.size(), 45u);  // Form_frmMain
    EXPECT_EQ(ini.Sections()[3].keys.size(), 30u);  // StrRes
    for (const auto& s : ini.Sections()) {
      for (const auto& kv : s.keys) EXPECT_FALSE(kv.second.empty()) << s.name << "/" << kv.first;
    }
  }
}

TEST(LanguageTables, EditionCarriesItsOwnTable) {
  const std::string code = wendle::kEditionLanguageCode;
  // Must stop the test on another code, because the choices below take everything that is not "en"
  // for Chinese.
  ASSERT_TRUE(code == "en" || code == "cn") << code;
  const unsigned char* expected = code == "en" ? wendle::kEnglishLanguageTable : wendle::kChineseLanguageTable;
  const size_t size = code == "en" ? wendle::kEnglishLanguageTableSize : wendle::kChineseLanguageTableSize;
  // Fatal because memcmp reads size bytes from both tables and would run past the end of a shorter
  // one.
  ASSERT_EQ(wendle::kEditionLanguageTableSize, size);
  EXPECT_EQ(std::memcmp(wendle::kEditionLanguageTable, expected, size), 0);
}

// Reads through ReadLanguageValue rather than IniText::Read: texts such as IDS_NOID are expected
// with real line breaks, which a single ini line cannot carry as they are. The list covers 26 of
// the 30 StrRes keys; BothEditionsCarryTheSameKeys checks that the others exist and are not empty.
TEST(LanguageTables, EnglishStringIds) {
  const IniText en = English();
  const std::pair<const char*, const char*> cases[] = {
      {"IDS_INPUTPORT", "Please input HTTP port."},
      {"IDS_WARNING", "Warning"},
      {"IDS_AUTOCONFIGIPCAM", "Sure to configurate IP Camera according to current computer configuration?"},
      {"IDS_CONFIRM", "Confirmation"},
      {"IDS_INFORMATION", "Information"},
      {"IDS_ERROR", "Error"},  // stored after a TAB
      {"IDS_CHECKNORM", "Check successfully."},
      {"IDS_NOID", "Error: no DDNS account setting.\r\n\r\nPlease check the DDNS setting in IP camera."},
      {"IDS_NOREG",
       "Error: DDNS account and password is correct, but have not log in DNS server.\r\nPlease check:\r\n"
       "1.Whether the IP camera can connect the internet.\r\n2.Check the Gateway of IP camera.\r\n"
       "3.Check the DNS server of IP camera."},
      {"IDS_ERRPWD", "Error: DDNS password is incorrect\r\n\r\nPlease check the DDNS setting in IP camera."},
      {"IDS_UNKNOWERR", "Error: unknown error"},
      {"IDS_CANNOTCONNECTSERVER", "Error: could not connect the DDNS server"},
      {"IDS_NOFIXIP", "The network is not \"Fixed IP\", this operation could not be done."},
      {"IDS_DEVCOUNT", "Count:"},  // stored with a leading blank
      {"IDS_FILENOEXISTS", "The selected file does not exist."},
      {"IDS_ERRFILE", "The selected file is incorrect."},
      {"IDS_UPGRADETIMEOUT", "Erase time-out, please try again!"},
      {"IDS_WRITETIMEOUT", "Time out of writing file!"},
      {"IDS_UPGRADESUCC", "Upgrade success!"},
      {"IDS_ERRCONNECT", "Unable to connect the IP Camera."},
      {"IDS_ERRIPCAM", "The selected IP Camera mode is not correct."},
      {"IDS_UPGRADEFAIL", "Upgrade failed!"},
      {"IDS_SERVER_NOID", "The account number does not exist"},
      {"IDS_SERVER_OFFLINE", "Offline"},
      {"IDS_NOGAGEWAY", "Please fill Gateway."},
      {"IDS_ERRCREATEVASQUESOCKET",
       "Could not create the socket port, please check whether the program is already running. Continue?"},
  };
  for (const auto& c : cases) EXPECT_EQ(wendle::ReadLanguageValue(en, "StrRes", c.first, "?"), c.second) << c.first;
}

// Section and key lookups ignore case, as the two differently spelled names below show, and blanks
// inside a value survive: two before the colon in "IP  :", three in "MAC   :".
TEST(LanguageTables, EnglishFormSectionsAsTheReaderReturnsThem) {
  const IniText en = English();
  EXPECT_EQ(en.Read("Form_frmMain", "Caption", ""), "Search Tool");
  EXPECT_EQ(en.Read("Form_frmMain", "btnUpgrade.Caption", ""), "Upgrade");  // stored as btnUpgrade.caption
  EXPECT_EQ(en.Read("Form_frmMain", "ListView.Columns2.Caption", ""), "IP");
  EXPECT_EQ(en.Read("Form_frmMain", "cmbIPAssBak.Items1.Caption", ""), "Dynamic IP");
  EXPECT_EQ(en.Read("Form_frmMain", "lblIP.Caption", ""), "IP  :");
  EXPECT_EQ(en.Read("Form_frmMain", "lblPreMac.Caption", ""), "MAC   :");
  EXPECT_EQ(en.Read("Form_frmMain", "Label2.Caption", ""), "DDNS Password:");
  EXPECT_EQ(en.Read("Form_frmInputAuth", "Caption", ""), "Validate Authentication");  // section Form_frmInputauth
  EXPECT_EQ(en.Read("Form_frmUpgradeSoft", "RadioButton2.Caption", ""), "Embeded Web UI Firmware");
  EXPECT_EQ(en.Read("Form_frmUpgradeSoft", "BitBtn3.Caption", ""), "&Exit");
}

// Every byte above 127 of the Chinese table belongs to a GB2312 double-byte character.
TEST(LanguageTables, ChineseTableIsGb2312) {
  const unsigned char* p = wendle::kChineseLanguageTable;
  const size_t n = wendle::kChineseLanguageTableSize;
  size_t doubles = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < 0x80) continue;
    ASSERT_LT(i + 1, n);
    ASSERT_TRUE(p[i] >= 0xA1 && p[i] <= 0xF7) << "lead byte at " << i;
    ASSERT_TRUE(p[i + 1] >= 0xA1 && p[i + 1] <= 0xFE) << "trail byte at " << i + 1;
    // Steps over the trail byte, which the loop would otherwise judge as a lead byte. In the pair
    // CD F8, the F8 is a valid trail byte but lies above the lead limit F7. The four bytes B4 ED
    // CE F3 thus count as two characters.
    ++i;
    ++doubles;
  }
  // Keeps a table of plain ASCII, which gets through the loop without a single check, from passing
  // as GB2312.
  EXPECT_GT(doubles, 300u);
  const IniText cn = Chinese();
  EXPECT_EQ(cn.Read("StrRes", "IDS_ERROR", ""), "\xB4\xED\xCE\xF3");  // stored after a TAB
  EXPECT_EQ(cn.Read("Form_frmMain", "ListView.Columns2.Caption", ""), "IP");
}

// The firmware file dialogs of both forms describe their files in each edition's own language.
TEST(LanguageTables, FirmwareFiltersInTheEditionsLanguage) {
  const IniText en = English(), cn = Chinese();
  // Five double-byte characters, then the part both editions share. The blank after \xFE also ends
  // the hex escape.
  const std::string chinese = "\xB9\xCC\xBC\xFE\xB0\xFC\xCE\xC4\xBC\xFE (*.bin)|*.bin";  // GB2312
  for (const char* section : {"Form_frmMain", "Form_frmUpgradeSoft"}) {
    EXPECT_EQ(en.Read(section, "OpenDialog1.Filter", ""), "Firmware package files (*.bin)|*.bin") << section;
    EXPECT_EQ(cn.Read(section, "OpenDialog1.Filter", ""), chinese) << section;
  }
}

}  // namespace
