/*
 * Checks the property-list store of network services, and the dynamic store laid over it, against
 * real files below a folder that each test gets for itself. The earlier tests drive one store
 * directly: what it writes, refuses, cleans up and keeps when several writers share the file. The
 * later ones reach the same file through "Setup:" keys and watch for changes, alongside "State:"
 * keys that are set through the dynamic store. Most results are read back by another route than
 * the one that wrote them, such as a second store on the same path or the raw property list.
 */
#include "platform/NetworkServiceStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "platform/DynamicStore.h"
#include "platform/Paths.h"
#include "platform/tests/PrivateFolder.h"

namespace {

// A description that newService accepts. UserDefinedName ends up on the service itself and the
// other four fields in its Interface entity; Type may not be left out.
fnd::Value port(const std::string& name = "Modem") {
  return fnd::Value::dictionaryOf(
      {{"UserDefinedName", name}, {"Hardware", "Modem"}, {"Type", "PPP"}, {"DeviceName", "ttyACM0"}, {"SubType", "PPPSerial"}});
}

class StoreTest : public ::testing::Test {
 protected:
  // Must stay the first member: path is built from it and store from path, in the order of
  // declaration.
  platformtest::PrivateFolder folder;
  std::string path = folder.root() + "/SystemConfiguration/preferences.plist";
  platform::NetworkServiceStore store{path};
};

// Temporary files of interrupted atomic writes (mkstemp's ".preferences.plist.XXXXXX") go; files
// of other names, folders, and what a link points to stay.
TEST_F(StoreTest, LeftoverTemporaryFilesOfInterruptedWritesAreRemoved) {
  std::string id;
  // This first write also puts the file's folder in place for the entries planted below, and
  // leaves a lock file that the cleanup must spare.
  ASSERT_EQ(store.newService(port(), id, "maker"), 0) << store.lastError();
  const std::string dir = folder.root() + "/SystemConfiguration";
  const std::string outside = folder.path() + "/outside";
  fnd::files::writeAtomically(outside, fnd::bytesOf("keep"));
  // The ending has to be exactly six letters or digits, as mkstemp makes it: "Ab3xYz" goes, while
  // "short" (5), "toolong1" (8) and "ab-cde" (six, but with a hyphen) stay. The leading dot and
  // the store's own file name must match as well.
  struct Case {
    const char* name;
    enum { File, Folder, Link } kind;
    bool removed;
  } cases[] = {
      {".preferences.plist.Ab3xYz", Case::File, true},
      {".preferences.plist.000000", Case::File, true},
      {".preferences.plist.lnk123", Case::Link, true},
      {".preferences.plist.dir123", Case::Folder, false},
      {".preferences.plist.short", Case::File, false},
      {".preferences.plist.toolong1", Case::File, false},
      {".preferences.plist.ab-cde", Case::File, false},
      {".other.plist.Ab3xYz", Case::File, false},
      {"preferences.plist.Ab3xYz", Case::File, false},
  };
  for (const Case& c : cases) {
    std::string p = dir + "/" + c.name;
    if (c.kind == Case::File) fnd::files::writeAtomically(p, fnd::bytesOf("<?xml partial"));
    if (c.kind == Case::Folder) fnd::files::createDirectories(p, 0755);
    if (c.kind == Case::Link) ASSERT_EQ(::symlink(outside.c_str(), p.c_str()), 0);
  }
  std::vector<std::string> removed;
  ASSERT_EQ(store.removeLeftoverTemporaryFiles(&removed), 0) << store.lastError();
  for (const Case& c : cases) {
    struct stat st {};
    // lstat looks at the link itself, so a link left behind counts as present even if its target
    // had been deleted; stat would report it gone.
    EXPECT_EQ(::lstat((dir + "/" + c.name).c_str(), &st) != 0, c.removed) << c.name;
    // Removed entries are reported once each, by bare name without the folder; those kept are not
    // reported.
    EXPECT_EQ(std::count(removed.begin(), removed.end(), c.name), c.removed ? 1 : 0) << c.name;
  }
  EXPECT_TRUE(fnd::files::exists(outside));
  // The store itself and its lock are untouched.
  fnd::Value entities;
  EXPECT_EQ(store.copyEntitiesDict(id, entities), 0);
  EXPECT_TRUE(fnd::files::exists(path + ".lock"));
  // No folder yet: nothing to do, and nothing made.
  platform::NetworkServiceStore absent(folder.path() + "/none/preferences.plist");
  // The list of removed names is optional, so it is left out here.
  EXPECT_EQ(absent.removeLeftoverTemporaryFiles(), 0);
  EXPECT_FALSE(fnd::files::exists(folder.path() + "/none"));
}

TEST_F(StoreTest, NewServiceMakesAnInterfaceEntityAndJoinsTheOrder) {
  std::string id;
  ASSERT_EQ(store.newService(port(), id, "maker"), 0) << store.lastError();
  fnd::Value entities;
  ASSERT_EQ(store.copyEntitiesDict(id, entities), 0);
  EXPECT_EQ(entities["UserDefinedName"].toString(), "Modem");
  EXPECT_EQ(entities["Interface"], fnd::Value::dictionaryOf({{"DeviceName", "ttyACM0"}, {"Hardware", "Modem"},
                                                              {"Type", "PPP"}, {"SubType", "PPPSerial"}}));
  fnd::Value order;
  store.copyServiceOrder(order);
  EXPECT_EQ(order, fnd::Value::arrayOf({id}));
  EXPECT_EQ(store.creatorOf(id), "maker");
  // The file is an XML property list that another reader of the same path sees.
  fnd::Value raw;
  // Read without the store, to prove the layout on disk: services lie under NetworkServices, keyed
  // by their ID.
  ASSERT_TRUE(fnd::plist::readFile(path, raw).ok);
  EXPECT_TRUE(raw["NetworkServices"].contains(id));
  platform::NetworkServiceStore other(path);
  EXPECT_EQ(other.copyEntitiesDict(id, entities), 0);
}

TEST_F(StoreTest, ArgumentsOfTheWrongForm) {
  std::string id;
  EXPECT_EQ(store.newService(fnd::Value::arrayOf({1}), id), platform::NetworkServiceStore::kInvalidArgument);
  fnd::Value noType = port();
  noType.erase("Type");
  EXPECT_EQ(store.newService(noType, id), platform::NetworkServiceStore::kInvalidArgument);
  // A refused newService leaves the caller's ID untouched.
  EXPECT_EQ(id, "");
  ASSERT_EQ(store.newService(port(), id), 0);
  // One element that is not a string refuses the whole order, even though the other is a valid ID.
  EXPECT_EQ(store.setServiceOrder(fnd::Value::arrayOf({id, 3})), platform::NetworkServiceStore::kInvalidArgument);
  EXPECT_EQ(store.setEntitiesDict(id, fnd::Value("x")), platform::NetworkServiceStore::kInvalidArgument);
  EXPECT_EQ(store.setEntitiesDict("missing", fnd::Value(fnd::Value::Dictionary{})), platform::NetworkServiceStore::kNoKey);
  EXPECT_EQ(store.deleteService("missing"), platform::NetworkServiceStore::kNoKey);
  // An empty ID is answered like an unknown service, not as a malformed argument.
  EXPECT_EQ(store.deleteService(""), platform::NetworkServiceStore::kNoKey);
  // Slashes separate the parts of a "Setup:" key, so an entity name may not hold one.
  EXPECT_EQ(store.setEntity(id, "a/b", fnd::Value(fnd::Value::Dictionary{})), platform::NetworkServiceStore::kInvalidArgument);
}

TEST_F(StoreTest, DeleteLeavesNoTrace) {
  std::string a, b;
  store.newService(port("A"), a);
  store.newService(port("B"), b);
  ASSERT_EQ(store.deleteService(a), 0);
  fnd::Value order, entities;
  store.copyServiceOrder(order);
  EXPECT_EQ(order, fnd::Value::arrayOf({b}));
  EXPECT_EQ(store.copyEntitiesDict(a, entities), platform::NetworkServiceStore::kNoKey);
  std::vector<std::string> ids;
  store.copyServiceIDs(ids);
  EXPECT_EQ(ids, std::vector<std::string>{b});
}

// Adding a service reads the file, changes it and writes it back. Unless each writer keeps the
// others out for all three steps, two could start from the same contents and the later write would
// drop the earlier one's service.
TEST_F(StoreTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 4, kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      platform::NetworkServiceStore own(path);  // its own descriptor, as another process would have
      for (int i = 0; i < kEach; ++i) {
        std::string id;
        EXPECT_EQ(own.newService(port("S" + std::to_string(t)), id), 0) << own.lastError();
      }
    });
  for (auto& t : threads) t.join();
  fnd::Value order;
  store.copyServiceOrder(order);
  // 4 threads with 10 services each must leave 40 entries; fewer means a lost update. The set
  // below catches the other failure, an ID handed out twice.
  EXPECT_EQ(order.size(), size_t(kThreads * kEach));
  std::set<std::string> unique;
  for (const auto& v : *order.array()) unique.insert(v.toString());
  EXPECT_EQ(unique.size(), size_t(kThreads * kEach));
}

TEST_F(StoreTest, DamagedPreferencesAreReportedAndNotOverwritten) {
  fnd::files::createDirectories(path.substr(0, path.rfind('/')));
  // Starts like an XML header but does not parse, so it must count as damaged and not as an empty
  // store.
  fnd::Bytes junk{'<', '?', 'x', 'm', 'l', ' ', 'j', 'u', 'n', 'k'};
  fnd::files::writeAtomically(path, junk);
  std::string id;
  EXPECT_EQ(store.newService(port(), id), platform::NetworkServiceStore::kFailed);
  EXPECT_NE(store.lastError(), "");
  fnd::Value order;
  EXPECT_EQ(store.copyServiceOrder(order), platform::NetworkServiceStore::kFailed);
  fnd::Bytes after;
  fnd::files::readFile(path, after);
  // The failed newService must leave the bytes as they were; starting afresh over an unreadable
  // file would destroy whatever could still be recovered from it.
  EXPECT_EQ(after, junk);
}

TEST_F(StoreTest, SystemStoreLivesBelowTheRootPrefix) {
  EXPECT_EQ(platform::Paths::networkServicePreferences(),
            folder.root() + "/var/lib/airdeck/SystemConfiguration/preferences.plist");
  EXPECT_EQ(platform::Paths::mapMacPath("/Library/Preferences/SystemConfiguration/preferences.plist"),
            platform::Paths::networkServicePreferences());
  // A store made without a path takes the system one, which is a different file from the fixture's
  // own path.
  EXPECT_EQ(platform::NetworkServiceStore().path(), platform::Paths::networkServicePreferences());
}

// The dynamic store's Setup: domain over the same file.
TEST_F(StoreTest, DynamicStoreSetupKeys) {
  auto services = std::make_shared<platform::NetworkServiceStore>(path);
  std::string id;
  ASSERT_EQ(services->newService(port(), id), 0);
  ASSERT_EQ(services->setEntity(id, "IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}})), 0);
  auto ds = platform::DynamicStore::create("test", {}, services);
  ASSERT_TRUE(ds);
  std::string key = platform::DynamicStore::keyCreateNetworkServiceEntity("Setup:", id, "IPv4");
  EXPECT_EQ(key, "Setup:/Network/Service/" + id + "/IPv4");
  EXPECT_EQ(ds->copyValue(key), fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}}));
  ASSERT_TRUE(ds->setValue(key, fnd::Value::dictionaryOf({{"ConfigMethod", "Manual"}})));
  fnd::Value v;
  services->copyEntity(id, "IPv4", v);
  EXPECT_EQ(v["ConfigMethod"].toString(), "Manual");
  // A key that ends at the ID reads the service as a whole, with its name at the top level.
  EXPECT_EQ(ds->copyValue("Setup:/Network/Service/" + id)["UserDefinedName"].toString(), "Modem");
  // No such entity was ever set: the value is put together from the store's service order.
  EXPECT_EQ(ds->copyValue("Setup:/Network/Global/IPv4")["ServiceOrder"], fnd::Value::arrayOf({id}));
  // The pattern is a regular expression in which [^/]+ stands for one part of the key. The
  // service's Interface entity does not match and is not listed.
  EXPECT_EQ(ds->copyKeyList("Setup:/Network/Service/[^/]+/IPv4"), std::vector<std::string>{key});

  // Missing services, entities and malformed keys.
  EXPECT_TRUE(ds->copyValue("Setup:/Network/Service/nope/IPv4").isNull());
  EXPECT_TRUE(ds->copyValue("Setup:/Network/Service/" + id + "/DNS").isNull());
  // Setting an entity does not create the service it names.
  EXPECT_FALSE(ds->setValue("Setup:/Network/Service/nope/IPv4", fnd::Value::dictionaryOf({{"a", 1}})));
  EXPECT_FALSE(ds->setValue("Setup:/Network/Service/" + id + "/a/b", fnd::Value::dictionaryOf({{"a", 1}})));
  EXPECT_FALSE(ds->setValue("Other:/x", 1));
  // An overlong key comes back as an empty string. The next line builds such a key by hand, and
  // reading it gives null.
  EXPECT_EQ(platform::DynamicStore::keyCreateNetworkServiceEntity("Setup:", std::string(2000, 'k'), "IPv4"), "");
  EXPECT_TRUE(ds->copyValue("Setup:/Network/Service/" + std::string(2000, 'k') + "/IPv4").isNull());
  EXPECT_EQ(platform::DynamicStore::create("", {}, services), nullptr);
}

TEST_F(StoreTest, DynamicStoreNotifiesWatchers) {
  auto services = std::make_shared<platform::NetworkServiceStore>(path);
  std::vector<std::string> seen;
  // No run loop is passed, so the callback has run by the time the writer's setValue returns and
  // the checks below need no waiting.
  auto watcher = platform::DynamicStore::create(
      "watcher", [&](platform::DynamicStore&, const std::vector<std::string>& keys) { seen.insert(seen.end(), keys.begin(), keys.end()); },
      services);
  auto writer = platform::DynamicStore::create("writer", {}, services);
  ASSERT_TRUE(watcher->setNotificationKeys({"State:/Network/Global/IPv4"}, {"State:/Network/Interface/[^/]+/Link"}));
  // An unbalanced parenthesis is not a valid pattern. The refused call leaves the earlier keys
  // watched, as the notifications below show.
  EXPECT_FALSE(watcher->setNotificationKeys({}, {"("}));
  writer->setValue("State:/Network/Global/IPv4", fnd::Value::dictionaryOf({{"PrimaryService", "x"}}));
  writer->setValue("State:/Network/Interface/ppp0/Link", fnd::Value::dictionaryOf({{"Active", true}}));
  // Matches neither the exact key nor the pattern, which ends in /Link, so it must not show up in
  // seen.
  writer->setValue("State:/Network/Interface/ppp0/IPv4", fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({"10.0.0.1"})}}));
  EXPECT_EQ(seen, (std::vector<std::string>{"State:/Network/Global/IPv4", "State:/Network/Interface/ppp0/Link"}));
  // Fetching the notified keys also clears them: two the first time, none the second.
  EXPECT_EQ(watcher->copyNotifiedKeys().size(), 2u);
  EXPECT_TRUE(watcher->copyNotifiedKeys().empty());
  EXPECT_EQ(writer->copyValue("State:/Network/Interface/ppp0/Link")["Active"], fnd::Value(true));
  // A removal notifies as a change does and brings seen to three; the second removal finds nothing
  // and adds none.
  EXPECT_TRUE(writer->removeValue("State:/Network/Interface/ppp0/Link"));
  EXPECT_FALSE(writer->removeValue("State:/Network/Interface/ppp0/Link"));
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(StoreTest, DynamicStoreSeesSetupChangesOfOtherWriters) {
  auto services = std::make_shared<platform::NetworkServiceStore>(path);
  std::string id;
  ASSERT_EQ(services->newService(port(), id), 0);
  ASSERT_EQ(services->setEntity(id, "IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}})), 0);
  fnd::RunLoop& loop = fnd::RunLoop::current();
  std::vector<std::string> seen;
  // The change is made through a store this watcher does not share, so it can only be noticed
  // through the file. That notice arrives on the run loop, which therefore has to be run before
  // seen is checked.
  auto watcher = platform::DynamicStore::create(
      "watcher", [&](platform::DynamicStore&, const std::vector<std::string>& keys) { seen.insert(seen.end(), keys.begin(), keys.end()); },
      services, &loop);
  ASSERT_TRUE(watcher->setNotificationKeys({"Setup:/Network/Global/IPv4"}, {"Setup:/Network/Service/[^/]+/IPv4"}));
  auto runUntilSeen = [&] {
    // Ends as soon as a key arrives; the ten seconds only bound a run in which none does.
    loop.runModeUntil(fnd::Mode::Default(), loop.now().adding(10.0), [&] { return !seen.empty(); });
  };

  // Another writer of the same file (as the helper tool would be): an unwatched entity first,
  // then a watched one.
  platform::NetworkServiceStore other(path);
  // Written first on purpose: if unwatched entities were reported, DNS would turn up in the exact
  // comparison below.
  ASSERT_EQ(other.setEntity(id, "DNS", fnd::Value::dictionaryOf({{"ServerAddresses", fnd::Value::arrayOf({"10.0.0.1"})}})), 0);
  ASSERT_EQ(other.setEntity(id, "IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "Manual"}})), 0);
  runUntilSeen();
  // The global key is watched too but stays out, since changing an entity leaves the service order
  // as it was.
  EXPECT_EQ(seen, std::vector<std::string>{"Setup:/Network/Service/" + id + "/IPv4"});

  // A new service changes the order and adds a key that matches the pattern.
  seen.clear();
  std::string second;
  ASSERT_EQ(other.newService(port(), second), 0);
  ASSERT_EQ(other.setEntity(second, "IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}})), 0);
  // The two writes may be noticed together or one by one. Each round waits until seen grows, and a
  // round of ten seconds without growth ends the loop, leaving the comparison below to fail.
  while (seen.size() < 2) {
    size_t before = seen.size();
    loop.runModeUntil(fnd::Mode::Default(), loop.now().adding(10.0), [&] { return seen.size() > before; });
    if (seen.size() == before) break;
  }
  // The order of arrival is not fixed, so the keys are sorted; "Global" then comes before
  // "Service".
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"Setup:/Network/Global/IPv4", "Setup:/Network/Service/" + second + "/IPv4"}));
}

}  // namespace
