/*
 * Posts notifications to local centers and checks which observers are called, in what order and on
 * which thread. Observers mostly write a tag to a log, so one comparison covers both the choice
 * and the order of calls. Filters work by name and by object address, for delivery as well as for
 * removal, and an empty name or null object matches everything. A post is a direct call: the log
 * is complete when it returns.
 */
#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace fnd;

TEST(NotificationCenter, MatchesByNameAndObject) {
  NotificationCenter center;
  int deviceA = 0, deviceB = 0;
  std::vector<std::string> log;
  // The returned observer copies `who`, a parameter that is gone once record returns; the log and
  // the devices outlive the posts and are held by reference.
  auto record = [&](const char* who) {
    return [&, who](const Notification& n) {
      log.push_back(std::string(who) + ":" + n.name + (n.object == &deviceA ? "@A" : n.object == &deviceB ? "@B" : ""));
    };
  };
  center.addObserver("Up", nullptr, record("anyUp"));
  center.addObserver("Up", &deviceA, record("aUp"));
  center.addObserver("", &deviceB, record("anyB"));
  center.addObserver("", nullptr, record("all"));

  struct Case {
    const char* name;
    const void* object;
    std::vector<std::string> expected;
  };
  // Expected calls follow the order of registration. "Up" from device B skips aUp, which wants
  // device A, and a post without an object skips each observer that asks for a particular one.
  const std::vector<Case> cases = {
      {"Up", &deviceA, {"anyUp:Up@A", "aUp:Up@A", "all:Up@A"}},
      {"Up", &deviceB, {"anyUp:Up@B", "anyB:Up@B", "all:Up@B"}},
      {"Down", &deviceA, {"all:Down@A"}},
      {"Up", nullptr, {"anyUp:Up", "all:Up"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    log.clear();
    center.post(c.name, c.object);
    EXPECT_EQ(log, c.expected);
  }
}

TEST(NotificationCenter, UserInfoReachesTheObserver) {
  NotificationCenter center;
  Value got;
  center.addObserver("Fix", nullptr, [&](const Notification& n) { got = n.userInfo; });
  Value info;
  info.set("lat", 1.5);
  center.post("Fix", nullptr, info);
  EXPECT_EQ(got["lat"].toReal(), 1.5);
}

TEST(NotificationCenter, RemovalByTokenObserverAndFilter) {
  NotificationCenter center;
  int self1 = 0, self2 = 0, dev = 0;
  std::vector<std::string> log;
  auto t = center.addObserver("X", nullptr, [&](const Notification&) { log.push_back("token"); });
  center.addObserver(&self1, "X", nullptr, [&](const Notification&) { log.push_back("s1x"); });
  center.addObserver(&self1, "Y", nullptr, [&](const Notification&) { log.push_back("s1y"); });
  center.addObserver(&self2, "X", &dev, [&](const Notification&) { log.push_back("s2x"); });
  center.addObserver(&self2, "Y", nullptr, [&](const Notification&) { log.push_back("s2y"); });
  center.removeObserver(t);
  center.removeObserver(&self2, "X", nullptr);  // any object
  center.removeObserver(&self1, "", nullptr);   // every name
  center.post("X", &dev);
  center.post("Y");
  // The token took the first observer, the null object matched s2x although it was added for &dev,
  // and the empty name took both of self1's, so only s2y is left to answer.
  EXPECT_EQ(log, (std::vector<std::string>{"s2y"}));
  center.removeObserver(&self2);
  EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, ChangesDuringDelivery) {
  NotificationCenter center;
  std::vector<std::string> log;
  // Declared ahead of the first observer, which reads it by reference; the real token is stored
  // before the first post.
  NotificationCenter::Token second = 0;
  center.addObserver("N", nullptr, [&](const Notification&) {
    log.push_back("first");
    center.removeObserver(second);  // removed before its turn: not called
    // An observer added during a post waits for the next one. The second post adds another in its
    // turn, yet logs "added" once.
    center.addObserver("N", nullptr, [&](const Notification&) { log.push_back("added"); });
  });
  second = center.addObserver("N", nullptr, [&](const Notification&) { log.push_back("second"); });
  center.post("N");
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  log.clear();
  center.post("N");
  EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
}

TEST(NotificationCenter, DeliveredOnThePostingThread) {
  NotificationCenter center;
  std::thread::id deliveredOn;
  center.addObserver("T", nullptr, [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
  std::thread::id poster;
  std::thread t([&] {
    poster = std::this_thread::get_id();
    center.post("T");
  });
  // Joining first makes both thread ids visible here without a race.
  t.join();
  EXPECT_EQ(deliveredOn, poster);
}
