// A library opened at its first use: complete only when it is there and has
// every call asked for, so its user can go on without it.
#include <gtest/gtest.h>

#include <cstring>

#include "util/curl_handles.h"
#include "util/late_library.h"

namespace vesk {
namespace {

TEST(LateLibrary, IsCompleteOnlyWithTheLibraryAndEveryCall) {
  {
    LateLibrary c("libc.so.6");
    decltype(&std::strlen) length = nullptr;
    c.find("strlen", length);
    ASSERT_TRUE(c.complete());
    EXPECT_EQ(length("vesk"), 4u);
    decltype(&std::strlen) missing = &std::strlen;
    c.find("vesk_no_such_call", missing);
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(c.complete()) << "one missing call is enough";
  }
  LateLibrary absent("libvesk-not-installed.so.0");
  decltype(&std::strlen) length = &std::strlen;
  absent.find("strlen", length);
  EXPECT_EQ(length, nullptr);
  EXPECT_FALSE(absent.complete());
}

// The program's HTTP client finds every call it makes in the system's
// libcurl, and starts it.
TEST(LateLibrary, TheSystemsLibcurlHasEveryCallTheProgramMakes) {
  const CurlLibrary* curl = curl_library();
  ASSERT_TRUE(curl);
  EXPECT_EQ(curl, curl_library()) << "opened once";
  EXPECT_STREQ(curl->easy_strerror(CURLE_OK), "No error");
}

}  // namespace
}  // namespace vesk
