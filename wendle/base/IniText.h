// INI text read from memory with the rules of the Windows profile reader: section and key names compared
// without regard to ASCII case, blanks and TABs around keys and values dropped, a value enclosed in double
// quotes loses them, the first of duplicate sections or keys wins, values are cut at 2047 characters.
// Lines end with CR LF or LF; lines beginning with ";" are comments.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace wendle {

class IniText {
 public:
  static constexpr size_t kMaxValue = 2047;

  IniText() = default;
  IniText(const char* data, size_t size) { Load(data, size); }
  void Load(const char* data, size_t size);

  // True and the value when the section holds the key.
  bool Find(const std::string& section, const std::string& key, std::string& value) const;
  // The value, or `def` when the key is missing.
  std::string Read(const std::string& section, const std::string& key, const std::string& def) const;

  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  const std::vector<Section>& Sections() const { return sections_; }

 private:
  std::vector<Section> sections_;
};

// The language escapes, replaced one after the other over the whole value in this order:
// "$b" -> blank, "$c" -> "=", "$n" -> CR LF, "$$" -> "$", "$t" -> TAB.
std::string ReplaceLanguageEscapes(std::string value);

// A value of the language table (or `def` when the key is missing) with its escapes replaced.
std::string ReadLanguageValue(const IniText& ini, const std::string& section, const std::string& key,
                              const std::string& def);

}  // namespace wendle
