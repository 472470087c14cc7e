// Events, locks, date text, routable addresses and uptime.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <atomic>
#include <time.h>
#include <thread>

#include "fieldprobe/svc.h"

namespace {

// Signals are counted, but one wait takes them all: three signals raise the count to 3 and a
// single wait brings it back to 0, so the second wait has nothing left to consume.
TEST(SvcEvent, SignalsGivenBeforeAWaitReleaseExactlyOneWait) {
  svcEvent e;
  ASSERT_EQ(0, svcCreateEvent("test", &e));
  svcSignalEvent(&e);
  svcSignalEvent(&e);
  svcSignalEvent(&e);
  EXPECT_EQ(0, svcWaitForEvent(&e));  // returns at once
  EXPECT_EQ(0u, e.count);

  // The next wait blocks until a new signal.
  std::atomic<bool> released{false};
  std::thread waiter([&] {
    svcWaitForEvent(&e);
    released = true;
  });
  // Nothing can release the waiter but the signal below.
  EXPECT_FALSE(released.load());
  svcSignalEvent(&e);
  waiter.join();
  EXPECT_TRUE(released.load());
  svcCloseEvent(&e);
}

TEST(SvcLock, CreateLockAndUnlock) {
  pthread_mutex_t m;
  ASSERT_EQ(0, svcCreateLock("test", &m));
  EXPECT_EQ(0, svcLock(&m));
  EXPECT_EQ(0, svcUnlock(&m));
  svcCloseLock(&m);
}

TEST(SvcDate, UtcText) {
  char text[SVC_DATE_TEXT_SIZE];
  svcDateToString(0, text);
  EXPECT_STREQ("1970-01-01 00:00:00 UTC", text);
  svcDateToString(1700000000, text);
  EXPECT_STREQ("2023-11-14 22:13:20 UTC", text);
}

// Builds an ifaddrs chain without real interfaces. The nodes point into the vectors of this
// object, so build() must follow the last add(), and the object must outlive the use of the chain.
struct FakeInterfaces {
  std::vector<sockaddr_in> addrs;
  std::vector<ifaddrs> list;
  std::vector<std::string> names;

  void add(const char* name, const char* ip) {
    names.push_back(name);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ip, &a.sin_addr);
    addrs.push_back(a);
  }
  const ifaddrs* build() {
    // The list gets its full size before any node is linked, since growing it later could move the
    // nodes and break ifa_next.
    list.assign(addrs.size(), ifaddrs{});
    for (size_t i = 0; i < addrs.size(); ++i) {
      list[i].ifa_name = names[i].data();
      list[i].ifa_addr = reinterpret_cast<sockaddr*>(&addrs[i]);
      list[i].ifa_next = i + 1 < addrs.size() ? &list[i + 1] : nullptr;
    }
    return list.empty() ? nullptr : list.data();
  }
};

TEST(SvcAddresses, OnlyRoutableAddressesAreListed) {
  struct Case {
    std::vector<const char*> ips;
    const char* first;
  } cases[] = {
      {{"127.0.0.1", "10.1.2.3", "192.168.1.1", "192.168.1.20"}, "192.168.1.20"},
      {{"172.0.5.9", "172.16.0.9", "8.8.8.8"}, "8.8.8.8"},
      {{"127.0.0.1"}, "0.0.0.0"},
      {{}, "0.0.0.0"},
  };
  for (const Case& c : cases) {
    FakeInterfaces f;
    for (const char* ip : c.ips) f.add("eth0", ip);
    uint8_t list[SVC_ADDRESS_LIST_SIZE];
    // The fill pattern shows that the zeros of an empty entry were really written.
    memset(list, 0xee, sizeof list);
    svcListAddresses(f.build(), list);
    char text[16];
    svcGet_IPAddress(list, text);
    EXPECT_STREQ(c.first, text);
  }
}

TEST(SvcAddresses, AtMostTwentyAreStored) {
  FakeInterfaces f;
  for (int i = 0; i < 25; ++i) {
    static char ips[25][16];
    snprintf(ips[i], sizeof ips[i], "192.168.1.%d", 100 + i);
    f.add("eth0", ips[i]);
  }
  // Four extra bytes behind the list catch a twenty-first address.
  uint8_t list[SVC_ADDRESS_LIST_SIZE + 4];
  memset(list, 0xee, sizeof list);
  svcListAddresses(f.build(), list);
  // The addresses end in 100 to 124, so the twentieth ends in 119.
  EXPECT_EQ(119, list[SVC_ADDRESS_LIST_SIZE - 1]);
  EXPECT_EQ(0xee, list[SVC_ADDRESS_LIST_SIZE]);  // nothing past the list
}

TEST(SvcUptime, AgreesWithTheKernel) {
  struct timespec ts;
  ASSERT_EQ(0, clock_gettime(CLOCK_BOOTTIME, &ts));
  const double seconds = static_cast<double>(ts.tv_sec);
  const uint32_t up = GetSystemUptime();
  EXPECT_GT(up, 0u);
  // The two clocks are read one after the other and in whole seconds, so a small difference is
  // allowed.
  EXPECT_NEAR(seconds, static_cast<double>(up), 3.0);
}

}  // namespace
