#pragma once
// Runs one test of this test program again in a child under umockdev's preload library
// (umockdev-wrapper), which stands in for sysfs, /dev and the udev netlink socket: the test calls
// runInUmockdevChild(<its full name>) unless inUmockdevChild(), and does its work in the child.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/Subprocess.h"

namespace testsupport {

inline constexpr const char* kUmockdevChildMarker = "AIRDECK_UMOCKDEV_CHILD";

inline bool inUmockdevChild() { return std::getenv(kUmockdevChildMarker) != nullptr; }

inline void runInUmockdevChild(const std::string& testName) {
  char self[4096] = {};
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  std::string asan = "verify_asan_link_order=0";
  if (const char* a = std::getenv("ASAN_OPTIONS"); a && *a) asan = std::string(a) + ":" + asan;
  auto r = runProcess({"umockdev-wrapper", self, "--gtest_filter=" + testName}, {},
                      {std::string(kUmockdevChildMarker) + "=1", "ASAN_OPTIONS=" + asan});
  ASSERT_TRUE(r.started) << "umockdev-wrapper could not be started";
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
}

}  // namespace testsupport
