// A value crossing the automation interface, in the control's own terms: 16/32-bit integers,
// truth values and ANSI (local code page) strings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "corvane/control/MemberTable.h"

namespace corvane {

struct AutoValue {
  AutoType type = AutoType::Void;
  std::int32_t number = 0;  // Short, Long and Bool (0 false, non-zero true)
  std::string text;         // String

  static AutoValue Void() { return {}; }
  static AutoValue Short(int v) { return {AutoType::Short, static_cast<std::int16_t>(v), {}}; }
  static AutoValue Long(std::int32_t v) { return {AutoType::Long, v, {}}; }
  static AutoValue Bool(bool v) { return {AutoType::Bool, v ? 1 : 0, {}}; }
  static AutoValue String(std::string s) { return {AutoType::String, 0, std::move(s)}; }

  bool operator==(const AutoValue& o) const {
    return type == o.type && number == o.number && text == o.text;
  }
};

}  // namespace corvane
