// The connect methods' arguments hold the camera account: the control's own copies of the texts
// (converted from the caller's automation strings) are wiped before they are freed, whether the
// call ran or was refused while its arguments were being converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/control/ArgumentWipe.h"
#include "corvane/control/CorvaneCtrl.h"
#include "tests/corvane/control/TestContainer.h"

namespace corvane::test {
namespace {

class AccountWipe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OleInitialize(nullptr); }
  void SetUp() override {
    ASSERT_EQ(CreateCorvaneCtrl(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)), S_OK);
    SetWipedArgumentsObserver([this](const std::vector<AutoValue>& args) {
      seen.clear();
      for (const AutoValue& a : args) seen.push_back(a.text);
    });
  }
  void TearDown() override {
    SetWipedArgumentsObserver(nullptr);
    if (control) control->Release();
  }

  // Calls `dispid` with the arguments in declaration order.
  HRESULT Call(DISPID dispid, std::vector<VARIANT> args, VARIANT* result) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    UINT argError = 0;
    const HRESULT hr =
        control->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, &argError);
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
  }

  static bool AllZero(const std::string& text) { return text.find_first_not_of('\0') == std::string::npos; }

  IDispatch* control = nullptr;
  std::vector<std::string> seen;  // the argument texts as they were just before being freed
};

TEST_F(AccountWipe, ConnectMethodsLeaveNoCopyOfTheAccount) {
  // ConnectCamera and ConnectManagement: the control has no window, so each answers -11 after
  // taking its arguments, the account among them.
  for (DISPID dispid : {101, 103}) {
    SCOPED_TRACE(dispid);
    seen.clear();
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(Call(dispid, {TextArg(L"127.0.0.1"), ShortArg(8000), TextArg(L"operator7"), TextArg(L"Pa55word!")},
                   &result),
              S_OK);
    EXPECT_EQ(V_I2(&result), -11);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].size(), 9u);  // the copies themselves, not emptied strings
    EXPECT_EQ(seen[3].size(), 9u);
    EXPECT_TRUE(AllZero(seen[2])) << seen[2];
    EXPECT_TRUE(AllZero(seen[3])) << seen[3];
  }
}

TEST_F(AccountWipe, ACallRefusedForABadArgumentWipesWhatWasAlreadyConverted) {
  // The password cannot become a string: the call ends while the user name was already copied.
  VARIANT unconvertible;
  VariantInit(&unconvertible);
  V_VT(&unconvertible) = VT_UNKNOWN;
  V_UNKNOWN(&unconvertible) = nullptr;
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(Call(101, {TextArg(L"127.0.0.1"), ShortArg(8000), TextArg(L"longusername"), unconvertible}, &result),
            DISP_E_TYPEMISMATCH);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].size(), 12u);
  EXPECT_TRUE(AllZero(seen[2])) << seen[2];
}

}  // namespace
}  // namespace corvane::test
