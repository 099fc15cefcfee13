/*
 * Parses INI text into an ordered list of sections and answers lookups from it by linear search.
 * Load replaces whatever was held before; duplicates are stored too, and the search order makes
 * the first one win. The language functions read a value the same way and then expand its escapes,
 * in the default text as well.
 */
#include "wendle/base/IniText.h"

#include "wendle/base/IpText.h"

namespace wendle {

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) { return CompareTextNoCase(a, b) == 0; }

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), to);
    // Continues behind the inserted text, so a replacement is not scanned again in the same pass.
    at += to.size();
  }
}

}  // namespace

void IniText::Load(const char* data, size_t size) {
  sections_.clear();
  Section* current = nullptr;  // keys before the first section belong to none
  size_t pos = 0;
  while (pos < size) {
    size_t end = pos;
    while (end < size && data[end] != '\n') ++end;
    std::string line(data + pos, end - pos);
    // For a last line without LF this passes size, which ends the loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // Without a closing bracket the whole rest of the line is the name.
      const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      sections_.push_back(Section{name, {}});
      // Growing the vector may move its sections, so the pointer is taken anew after each
      // push_back.
      current = &sections_.back();
      continue;
    }
    if (!current) continue;
    const size_t eq = line.find('=');
    // A line without "=" is kept as a key with an empty value.
    std::string key = Trim(line.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
    // Trimming came first, so blanks inside the quotes survive.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxValue) value.resize(kMaxValue);
    current->keys.emplace_back(std::move(key), std::move(value));
  }
}

bool IniText::Find(const std::string& section, const std::string& key, std::string& value) const {
  for (const Section& s : sections_) {
    if (!SameName(s.name, section)) continue;
    for (const auto& kv : s.keys) {
      if (SameName(kv.first, key)) {
        value = kv.second;
        return true;
      }
    }
    return false;  // only the first section of that name is searched
  }
  return false;
}

std::string IniText::Read(const std::string& section, const std::string& key, const std::string& def) const {
  std::string value;
  return Find(section, key, value) ? value : def;
}

std::string ReplaceLanguageEscapes(std::string value) {
  ReplaceAll(value, "$b", " ");
  ReplaceAll(value, "$c", "=");
  ReplaceAll(value, "$n", "\r\n");
  // Runs before the TAB step, so "$$t" first becomes "$t" and then a TAB.
  ReplaceAll(value, "$$", "$");
  ReplaceAll(value, "$t", "\t");
  return value;
}

std::string ReadLanguageValue(const IniText& ini, const std::string& section, const std::string& key,
                              const std::string& def) {
  return ReplaceLanguageEscapes(ini.Read(section, key, def));
}

}  // namespace wendle
