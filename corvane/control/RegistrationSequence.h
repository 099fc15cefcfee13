// The order and result codes of the module's self-registration: the type library first, then
// every class factory, then the component categories. The first failing step ends the run with
// its code; what earlier steps wrote stays.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace corvane {

constexpr std::int32_t kSelfRegOk = 0;
constexpr std::int32_t kSelfRegTypeLibError = static_cast<std::int32_t>(0x80040200u);
constexpr std::int32_t kSelfRegClassError = static_cast<std::int32_t>(0x80040201u);

struct RegistrationSteps {
  std::function<bool()> typeLibrary;              // failure: type library code
  std::vector<std::function<bool()>> classes;      // failure: class code
  std::vector<std::function<bool()>> categories;   // failure: class code
};

inline std::int32_t RunRegistrationSteps(const RegistrationSteps& steps) {
  if (steps.typeLibrary && !steps.typeLibrary()) return kSelfRegTypeLibError;
  for (const auto& step : steps.classes)
    if (!step()) return kSelfRegClassError;
  for (const auto& step : steps.categories)
    if (!step()) return kSelfRegClassError;
  return kSelfRegOk;
}

}  // namespace corvane
