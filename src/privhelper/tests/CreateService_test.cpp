/*
 * Drives privhelper::CreateService through its plain arguments and judges it by the text report it
 * writes and by the state of the service store afterwards. A fixture gives each of its tests a
 * store and a saved-service path in a private folder, plus an MTU setter that only records what it
 * is asked. Most cases write a description file, pass its path with an old key to the call, cut
 * the new service ID out of the report and compare the store's order and entities. A failure shows
 * in the report and not in the return value, so the cases search for exact lines. The last ones
 * check the request handler, the command tables and the ID cutter.
 */
#include "privhelper/CreateService.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/tests/PrivateFolder.h"
#include "privhelper/BASHelperToolMain.h"
#include "privhelper/CommandSet.h"
#include "privhelper/DoCreateService.h"

namespace {

using platformtest::modemDescription;
using platformtest::writeDescription;

// Takes the place of the real MTU setter, so no interface is touched. The fixture and the
// environment hold the same object, which lets a case change `result` or read `calls` after SetUp
// has run.
class RecordingMtu : public platform::InterfaceMtu {
 public:
  int setMtu(const std::string& name, int mtu) override {
    calls.push_back({name, mtu});
    return result;
  }
  struct Call {
    std::string name;
    int mtu;
  };
  std::vector<Call> calls;
  // Handed back by setMtu; a nonzero value plays a failed change. The report repeats it, so 19
  // here gives "networksetup Result: 19".
  int result = 0;
};

class CreateServiceTest : public ::testing::Test {
 protected:
  // The store starts without a preferences file of its own, so a case begins with an empty service
  // order and may compare the whole order exactly.
  void SetUp() override {
    env.store = std::make_shared<platform::NetworkServiceStore>(folder.root() + "/prefs.plist");
    env.mtu = mtu;
    env.savedServicePath = folder.tmp() + "/QL.Saved.Service.xml";
  }

  // The call must return 0 even when the work fails, so callers have to look at the returned text.
  // `path` may be null; `oldKey` is empty when there is no service to reuse.
  std::string run(const char* oldKey, const char* path, bool save = false, bool move = false) {
    char out[privhelper::kCreateServiceOutputSize];
    // Filling the buffer with a nonzero byte makes the check of the last byte meaningful: a zero
    // there must have been written by the call.
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(privhelper::CreateService(env, oldKey, path, save, move, out), 0);
    EXPECT_EQ(out[privhelper::kCreateServiceOutputSize - 1], '\0');
    return std::string(out);
  }
  // Returns the path of the written file, ready for run(). A case that needs two descriptions side
  // by side must give them different names.
  std::string describe(const fnd::Value& description, const std::string& name = "service.plist") {
    return writeDescription(folder.path() + "/" + name, description);
  }
  // Service IDs from the top of the order down; a service that was moved to the top comes out
  // first.
  std::vector<std::string> order() {
    fnd::Value o;
    env.store->copyServiceOrder(o);
    std::vector<std::string> ids;
    for (const auto& v : *o.array()) ids.push_back(v.toString());
    return ids;
  }
  // Goes through CreateService and not straight to the store, so the service records this tool as
  // its creator. Without that record, later calls with its ID would neither reuse nor delete it.
  std::string create(const fnd::Value& description = modemDescription(), const std::string& name = "service.plist") {
    std::string text = run("", describe(description, name).c_str());
    std::string id = privhelper::serviceIDFromResult(text);
    EXPECT_FALSE(id.empty()) << text;
    return id;
  }

  // Declared before `env`, so it is destroyed after it, once the environment has let go of its
  // store.
  platformtest::PrivateFolder folder;
  std::shared_ptr<RecordingMtu> mtu = std::make_shared<RecordingMtu>();
  privhelper::CreateServiceEnvironment env;
};

TEST_F(CreateServiceTest, NewServiceCarriesTheDescriptionAndItsIDBetweenMarkers) {
  std::string path = describe(modemDescription());
  std::string text = run("", path.c_str());
  std::string id = privhelper::serviceIDFromResult(text);
  // Stops here on a wrong size, because the ID becomes part of the expected text and is the key
  // for the store lookups below.
  ASSERT_EQ(id.size(), 36u) << text;
  // Compares the whole report, which fixes the order of its steps: the list is read, the service
  // is made, its ID is printed, then the entities are set. The empty old key leaves the space
  // before the comma.
  EXPECT_EQ(text, "\nCreateService: Old Key Name , Path " + path +
                      "\nValid Property List\nCreateService: MoreSCNewService Result: 0\n"
                      "CreateService: Service ID: XXZZXXVV" + id +
                      "XXZZXXVV\nCreateService: MoreSCSetEntitiesDict Result: 0\n");
  fnd::Value entities;
  ASSERT_EQ(env.store->copyEntitiesDict(id, entities), 0);
  EXPECT_EQ(entities, modemDescription());
  EXPECT_EQ(order(), std::vector<std::string>{id});
  EXPECT_EQ(env.store->creatorOf(id), privhelper::kBundleIdentifier);
  EXPECT_TRUE(mtu->calls.empty());
}

// The first half passes the ID of an existing service, the second an ID the store does not know.
TEST_F(CreateServiceTest, OldKeyIsReusedWhenItExistsAndLeftAloneWhenItDoesNot) {
  std::string id = create();
  fnd::Value changed = modemDescription("Modem renamed");
  std::string text = run(id.c_str(), describe(changed, "changed.plist").c_str());
  // "Use Old" appears for a key that is not empty, even a stale one, as the second half shows.
  // What tells reuse from creation is the missing MoreSCNewService line.
  EXPECT_NE(text.find("Use Old\n"), std::string::npos);
  EXPECT_EQ(text.find("MoreSCNewService"), std::string::npos);
  EXPECT_EQ(privhelper::serviceIDFromResult(text), id);
  fnd::Value entities;
  env.store->copyEntitiesDict(id, entities);
  EXPECT_EQ(entities["UserDefinedName"].toString(), "Modem renamed");

  // A stale ID gives a new service; nothing is deleted.
  text = run("00000000-STALE", describe(changed, "again.plist").c_str());
  std::string fresh = privhelper::serviceIDFromResult(text);
  EXPECT_NE(text.find("Use Old\nCreateService: MoreSCNewService Result: 0\n"), std::string::npos);
  EXPECT_FALSE(fresh.empty());
  EXPECT_NE(fresh, id);
  // Without the move flag the new service goes behind the existing one.
  EXPECT_EQ(order(), (std::vector<std::string>{id, fresh}));
}

TEST_F(CreateServiceTest, ServicesOfOtherProgramsAreNeitherReusedNorDeleted) {
  std::string foreign;
  // Made directly in the store, to record a different creator.
  ASSERT_EQ(env.store->newService(modemDescription("Ethernet"), foreign, "org.example.other"), 0);
  std::string text = run(foreign.c_str(), describe(modemDescription()).c_str());
  std::string id = privhelper::serviceIDFromResult(text);
  // The request does not fail: a service that may not be reused is treated like a stale key, and a
  // new one is made.
  EXPECT_NE(id, foreign);
  fnd::Value entities;
  ASSERT_EQ(env.store->copyEntitiesDict(foreign, entities), 0);
  EXPECT_EQ(entities["UserDefinedName"].toString(), "Ethernet");

  text = run(foreign.c_str(), "DELETE");
  // Error 1003 marks a service of another creator; deleting one that is gone gives 1004 instead.
  EXPECT_NE(text.find("MoreSCDeleteService error 1003\n"), std::string::npos) << text;
  EXPECT_EQ(env.store->copyEntitiesDict(foreign, entities), 0);
}

// Restoring names the service that gets the saved entities back: another program's service gets
// nothing, and no new service is made in its place.
TEST_F(CreateServiceTest, RestoreIntoAnotherProgramsServiceIsRefused) {
  std::string ours = create(modemDescription("Original"));
  // Saving "Original" first matters: without a saved file the restore would stop when opening it,
  // and the refusals below would prove nothing about the creator.
  run(ours.c_str(), describe(modemDescription("Replacement"), "r.plist").c_str(), true, false);
  std::string foreign;
  ASSERT_EQ(env.store->newService(modemDescription("Ethernet"), foreign, "org.example.other"), 0);
  std::string unnamed;  // a service that records no maker at all
  ASSERT_EQ(env.store->newService(modemDescription("Wi-Fi"), unnamed), 0);
  const std::vector<std::string> before = order();
  for (const std::string& key : {foreign, unnamed}) {
    std::string text = run(key.c_str(), "RESTORE.SERVICE");
    EXPECT_EQ(privhelper::serviceIDFromResult(text), "") << text;
    // The saved file is read, but setting the entities is refused with 1003. This differs from an
    // ordinary description, where a foreign key leads to a new service.
    EXPECT_NE(text.find("Use Old\nCreateService: MoreSCSetEntitiesDict Result: 1003\n"), std::string::npos) << text;
    EXPECT_EQ(order(), before) << key;
  }
  fnd::Value entities;
  ASSERT_EQ(env.store->copyEntitiesDict(foreign, entities), 0);
  EXPECT_EQ(entities["UserDefinedName"].toString(), "Ethernet");
  ASSERT_EQ(env.store->copyEntitiesDict(unnamed, entities), 0);
  EXPECT_EQ(entities["UserDefinedName"].toString(), "Wi-Fi");
  // The program's own service still gets its saved entities back.
  EXPECT_EQ(privhelper::serviceIDFromResult(run(ours.c_str(), "RESTORE.SERVICE")), ours);
}

TEST_F(CreateServiceTest, DeleteAndItsLookalikes) {
  std::string id = create();
  // An empty key deletes nothing and reports only the first line.
  EXPECT_EQ(run("", "DELETE"), "\nCreateService: Old Key Name , Path DELETE\n");
  EXPECT_EQ(order().size(), 1u);
  // Near misses are file paths.
  for (const char* path : {"DELETE ", "delete", "RESTORE.SERVICE "}) {
    // The special words match only exactly, in case and length. Anything else is opened as a file,
    // and since none exists under these names the service stays.
    std::string text = run(id.c_str(), path);
    EXPECT_NE(text.find("Could Not Open Stream\n"), std::string::npos) << path;
    EXPECT_EQ(order().size(), 1u) << path;
  }
  // A successful delete adds no line, just like a delete with an empty key, so only the store's
  // order below proves that the service is gone.
  EXPECT_EQ(run(id.c_str(), "DELETE"), "\nCreateService: Old Key Name " + id + ", Path DELETE\n");
  EXPECT_TRUE(order().empty());
  fnd::Value entities;
  EXPECT_NE(env.store->copyEntitiesDict(id, entities), 0);
  // Deleting it again reports the failure.
  EXPECT_NE(run(id.c_str(), "DELETE").find("MoreSCDeleteService error 1004\n"), std::string::npos);
}

TEST_F(CreateServiceTest, NullPathAndUnreadableDescriptions) {
  // A null path is printed as "(null)" and ends the call before anything is opened.
  EXPECT_EQ(run("", nullptr), "\nCreateService: Old Key Name , Path (null)\nPath To Stream Was NULL\n");

  std::string notPlist = folder.path() + "/broken.plist";
  // An unfinished list: it can be opened but not parsed, so the parser's error line comes before
  // the general one.
  fnd::files::writeAtomically(notPlist, fnd::Bytes{'<', 'p', 'l', 'i', 's', 't', '>', 'x'});
  std::string text = run("", notPlist.c_str());
  EXPECT_NE(text.find("CFPropertyListCreateFromStream error: "), std::string::npos) << text;
  EXPECT_NE(text.find("Reading From Path: " + notPlist + "\nCould Not Read Dictionary From Stream\n"),
            std::string::npos) << text;

  // An array parses well, so there is no parser error; it fails only because the top level is not
  // a dictionary.
  std::string array = writeDescription(folder.path() + "/array.plist", fnd::Value::arrayOf({1, 2}));
  text = run("", array.c_str());
  EXPECT_NE(text.find("Could Not Read Dictionary From Stream\n"), std::string::npos);
  EXPECT_EQ(text.find("CFPropertyListCreateFromStream"), std::string::npos);

  // The byte 0xFF cannot occur in UTF-8, so the path is refused before any open. An empty path
  // passes that step and fails at the next one, with its own message.
  std::string badUtf8 = folder.path() + "/\xff.plist";
  EXPECT_NE(run("", badUtf8.c_str()).find("Could Not Create Path Ref To Stream\n"), std::string::npos);
  EXPECT_NE(run("", "").find("Could Not Create CFURL To Stream\n"), std::string::npos);
  EXPECT_TRUE(order().empty());
}

TEST_F(CreateServiceTest, DescriptionFilesThatMustNotBeOpened) {
  std::string good = describe(modemDescription());
  std::string link = folder.path() + "/link.plist";
  ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
  // This link leads back to the same folder, so "/linked/service.plist" names the good file and
  // only a folder on the way is a link. Checking the last path component alone would miss it.
  std::string linkedFolder = folder.path() + "/linked";
  ASSERT_EQ(::symlink(folder.path().c_str(), linkedFolder.c_str()), 0);
  std::string fifo = folder.path() + "/fifo.plist";
  // A blocking open for reading waits for a writer, and none comes here, so a careless open would
  // hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string big = folder.path() + "/big.plist";
  // One byte over the limit, which pins the boundary.
  fnd::files::writeAtomically(big, fnd::Bytes(privhelper::kMaxStreamBytes + 1, ' '));
  struct Case {
    std::string path;
    const char* why;
  } cases[] = {
      {link, "a link"},
      {linkedFolder + "/service.plist", "a link on the way"},
      {fifo, "a fifo"},
      {folder.path(), "a folder"},
      {big, "over the size limit"},
      {folder.path() + "/missing.plist", "missing"},
  };
  for (const Case& c : cases) {
    // Asks for the move to the top as well, to show that a failed read ends the call before any
    // service is made or moved.
    std::string text = run("", c.path.c_str(), false, true);
    EXPECT_NE(text.find("Could Not Open Stream\n"), std::string::npos) << c.why << ": " << text;
    EXPECT_EQ(privhelper::serviceIDFromResult(text), "") << c.why;
  }
  EXPECT_TRUE(order().empty());
}

TEST_F(CreateServiceTest, DescriptionOwnedByAnotherUserIsRefused) {
  std::string path = describe(modemDescription());
  // Only root can give a file away. Run as another user, the file keeps its owner and the caller
  // becomes a different ID; both ways the owner is neither the caller nor root.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), 54321, 54321), 0);
    env.caller = 0;
    // Owned by neither the caller nor root.
  } else {
    env.caller = ::getuid() + 1;
  }
  EXPECT_NE(run("", path.c_str()).find("Could Not Open Stream\n"), std::string::npos);
  // The owner itself may use it.
  env.caller = ::geteuid() == 0 ? 54321 : ::getuid();
  EXPECT_FALSE(privhelper::serviceIDFromResult(run("", path.c_str())).empty());
}

// The tool reads with root's rights: a root-owned file that the caller could not read itself is
// refused (its contents would land in the world-readable store), except the tool's own saved file.
TEST_F(CreateServiceTest, RootOnlyFilesAreNotReadForOtherCallers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root-owned files";
  std::string id = create(modemDescription("Original"), "original.plist");
  // Reusing the service with the save flag puts "Original" into the saved file and leaves "Next"
  // in the store, so the restore at the end has a visible effect.
  ASSERT_FALSE(privhelper::serviceIDFromResult(run(id.c_str(), describe(modemDescription("Next"), "n.plist").c_str(), true)).empty());
  // With this mode caller 54321 could not read the saved file, so the restore below works only
  // through the exception for it.
  ASSERT_EQ(::chmod(env.savedServicePath.c_str(), 0600), 0);
  std::string secret = describe(modemDescription("Secret"), "secret.plist");
  env.caller = 54321;
  struct Case {
    mode_t mode;
    uid_t caller;
    bool read;
  } cases[] = {{0600, 54321, false}, {0640, 54321, false}, {0644, 54321, true}, {0600, 0, true}};
  // The file belongs to root in each round. Modes 0600 and 0640 shut out caller 54321, 0644 lets
  // everyone read, and root as the caller may read even 0600.
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(secret.c_str(), c.mode), 0);
    env.caller = c.caller;
    std::string text = run("", secret.c_str());
    // Compares two truth values: the refusal must appear exactly when the case is not readable.
    EXPECT_EQ(text.find("Could Not Open Stream\n") != std::string::npos, !c.read) << std::oct << c.mode << text;
    EXPECT_EQ(privhelper::serviceIDFromResult(text).empty(), !c.read) << std::oct << c.mode;
  }
  // The saved-service file is the tool's own: restoring works for any caller.
  env.caller = 54321;
  std::string text = run(id.c_str(), "RESTORE.SERVICE");
  EXPECT_EQ(privhelper::serviceIDFromResult(text), id) << text;
  fnd::Value entities;
  env.store->copyEntitiesDict(id, entities);
  EXPECT_EQ(entities["UserDefinedName"].toString(), "Original");
}

TEST_F(CreateServiceTest, DescriptionWithoutARequiredKeyMakesNoService) {
  // Removes one key at a time, so each is shown to be required by itself.
  for (const char* key : {"UserDefinedName", "Hardware", "Type", "DeviceName"}) {
    fnd::Value d = modemDescription();
    d.erase(key);
    std::string text = run("", describe(d).c_str(), false, true);
    EXPECT_NE(text.find("CreateService: MoreSCNewService Result: 1002\n"), std::string::npos) << key << text;
    // Creation fails with 1002 before an ID exists, so the report carries no marker and a reader
    // of it gets an empty ID.
    EXPECT_EQ(text.find("Service ID"), std::string::npos) << key;
  }
  EXPECT_TRUE(order().empty());
}

TEST_F(CreateServiceTest, FourGNamesChangeTheMtu) {
  // The name is a Value and not a string, so that a number can stand in it; a null means the key
  // is removed. The rule looks for "4G" at the start in either case: "4Gx" matches, "My 4G" does
  // not.
  struct Case {
    fnd::Value name;
    bool fourG;
  } cases[] = {
      {"4G Modem", true}, {"4g", true}, {"4Gx", true}, {"4", false},  {"", false},
      {"My 4G", false},   {"G4", false}, {42, false},   {fnd::Value(), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Clearing before the base service is made is enough, because its plain description causes no
    // MTU call.
    mtu->calls.clear();
    fnd::Value d = modemDescription();
    if (c.name.isNull()) d.erase("UserDefinedName");
    else d.set("UserDefinedName", c.name);
    // A description without a usable name still reuses a service, so the rule is reached.
    std::string id = create(modemDescription(), "base" + std::to_string(n) + ".plist");
    std::string text = run(id.c_str(), describe(d, "d" + std::to_string(n++) + ".plist").c_str());
    EXPECT_EQ(text.find("CreateService: 4G Service Created\n") != std::string::npos, c.fourG) << c.name.description();
    // Has to stop the test on a mismatch, since calls[0] is read next.
    ASSERT_EQ(mtu->calls.size(), c.fourG ? 1u : 0u) << c.name.description();
    if (c.fourG) {
      EXPECT_EQ(mtu->calls[0].name, "ppp-modem0");
      EXPECT_EQ(mtu->calls[0].mtu, 1400);
      EXPECT_NE(text.find("CreateService: Changing MTU For Interface: ppp-modem0\n"
                          "CreateService: networksetup Result: 0\n"),
                std::string::npos);
    }
  }
}

TEST_F(CreateServiceTest, FailedMtuChangeAndFailedReadsStopTheMove) {
  std::string first = create();
  // The 4G rule runs after the service is made, so this failure cannot undo the creation.
  mtu->result = 19;
  fnd::Value d = modemDescription("4G Modem");
  std::string text = run("", describe(d, "4g.plist").c_str(), false, true);
  std::string second = privhelper::serviceIDFromResult(text);
  EXPECT_NE(text.find("CreateService: networksetup Result: 19\n"), std::string::npos);
  // The new service exists but stays second although the move was asked for.
  EXPECT_EQ(order(), (std::vector<std::string>{first, second}));

  // A description that cannot be read moves nothing either.
  run(second.c_str(), (folder.path() + "/missing.plist").c_str(), false, true);
  EXPECT_EQ(order(), (std::vector<std::string>{first, second}));

  // A name that is not a valid interface is reported through the same line.
  mtu->result = 0;
  // A device name with a letter outside ASCII. The name used for the interface becomes empty, and
  // the setter is still called with it.
  d.set("DeviceName", "p\xc3\xa9");
  text = run("", describe(d, "4g-bad.plist").c_str());
  EXPECT_NE(text.find("CreateService: Changing MTU For Interface: \n"), std::string::npos) << text;
  EXPECT_EQ(mtu->calls.back().name, "");
}

TEST_F(CreateServiceTest, MoveToTop) {
  std::string a = create(modemDescription(), "a.plist");
  std::string b = create(modemDescription(), "b.plist");
  // `a` was made first and is at the top already, so the call says so and changes nothing. Moving
  // `b` then turns {a, b} into {b, a}.
  std::string text = run(a.c_str(), describe(modemDescription(), "a2.plist").c_str(), false, true);
  EXPECT_NE(text.find("Service Already At Top Of Service Order\n"), std::string::npos);
  EXPECT_EQ(order(), (std::vector<std::string>{a, b}));
  text = run(b.c_str(), describe(modemDescription(), "b2.plist").c_str(), false, true);
  EXPECT_EQ(text.find("Service Already At Top"), std::string::npos);
  EXPECT_EQ(order(), (std::vector<std::string>{b, a}));
  // A new service moves to the top as well.
  std::string c = privhelper::serviceIDFromResult(run("", describe(modemDescription(), "c.plist").c_str(), false, true));
  EXPECT_EQ(order(), (std::vector<std::string>{c, b, a}));
}

TEST_F(CreateServiceTest, SaveThenRestore) {
  std::string id = create(modemDescription("Original"));
  std::string text = run(id.c_str(), describe(modemDescription("Replacement"), "r.plist").c_str(), true, false);
  EXPECT_NE(text.find("Use Old\nSaving\n"), std::string::npos) << text;
  fnd::Value saved;
  ASSERT_TRUE(fnd::plist::readFile(env.savedServicePath, saved).ok);
  // The saved file holds the entities from before this call replaced them, not the new
  // description.
  EXPECT_EQ(saved, modemDescription("Original"));
  struct stat st {};
  // Uses lstat so that a link would be seen as a link; the mode check then demands that group and
  // others have no rights.
  ASSERT_EQ(::lstat(env.savedServicePath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  text = run(id.c_str(), "RESTORE.SERVICE");
  EXPECT_EQ(privhelper::serviceIDFromResult(text), id) << text;
  fnd::Value entities;
  env.store->copyEntitiesDict(id, entities);
  EXPECT_EQ(entities, modemDescription("Original"));

  // A link planted at the saved file's place is replaced, never written through.
  std::string victim = folder.path() + "/victim";
  fnd::files::writeAtomically(victim, fnd::Bytes{'k', 'e', 'e', 'p'});
  ::unlink(env.savedServicePath.c_str());
  ASSERT_EQ(::symlink(victim.c_str(), env.savedServicePath.c_str()), 0);
  run(id.c_str(), describe(modemDescription("Third"), "t.plist").c_str(), true, false);
  // The link's target keeps its text while the saved path becomes a regular file, so the write
  // replaced the name and did not follow it.
  EXPECT_EQ(platformtest::readText(victim), "keep");
  ASSERT_EQ(::lstat(env.savedServicePath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  // A save that cannot be written is reported: here a folder stands in the file's place.
  ::unlink(env.savedServicePath.c_str());
  ASSERT_EQ(::mkdir(env.savedServicePath.c_str(), 0700), 0);
  text = run(id.c_str(), describe(modemDescription("Fourth"), "f.plist").c_str(), true, false);
  EXPECT_NE(text.find("Saving\nCould Not Save Service\n"), std::string::npos) << text;
  ::rmdir(env.savedServicePath.c_str());
  // Runs without saving, to bring the store to a known name before the last check, whatever the
  // failed save left there.
  run(id.c_str(), describe(modemDescription("Third"), "t2.plist").c_str());

  // Restoring from a planted link is refused.
  ::unlink(env.savedServicePath.c_str());
  // The target is a valid description, so only the link itself can be the reason for the refusal.
  ASSERT_EQ(::symlink(describe(modemDescription("Planted"), "p.plist").c_str(), env.savedServicePath.c_str()), 0);
  EXPECT_NE(run(id.c_str(), "RESTORE.SERVICE").find("Could Not Open Stream\n"), std::string::npos);
  env.store->copyEntitiesDict(id, entities);
  EXPECT_EQ(entities["UserDefinedName"].toString(), "Third");
}

TEST_F(CreateServiceTest, OverlongReportKeepsTheServiceID) {
  // A path long enough to push the report past the output buffer.
  std::string dir = folder.path();
  // Each added "/." stays in the same folder, so the long path still names the file that
  // describe() writes below. It ends with at least 3900 + 14 = 3914 characters; with the 1000 of
  // the key that is 4914, more than the 4095 a report may have.
  std::string path = dir;
  while (path.size() < 3900) path += "/.";
  path += "/service.plist";
  describe(modemDescription());
  // The long key matches no service, so a new one is made; its ID must survive the shortening, or
  // the application could not find the service again.
  std::string text = run(std::string(1000, 'k').c_str(), path.c_str());
  std::string id = privhelper::serviceIDFromResult(text);
  EXPECT_EQ(id.size(), 36u) << text.size();
  EXPECT_NE(text.find("Report Shortened"), std::string::npos);
  EXPECT_LE(text.size(), 4095u);
  fnd::Value entities;
  EXPECT_EQ(env.store->copyEntitiesDict(id, entities), 0);
}

TEST_F(CreateServiceTest, WithoutABufferTheReportGoesToStandardOutput) {
  std::string path = describe(modemDescription());
  testing::internal::CaptureStdout();
  EXPECT_EQ(privhelper::CreateService(env, "", path.c_str(), false, false, nullptr), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 looks only at the start, so this checks that the output begins with the
  // report.
  EXPECT_EQ(out.rfind("\nCreateService: Old Key Name , Path ", 0), 0u);
  EXPECT_FALSE(privhelper::serviceIDFromResult(out).empty());
}

TEST_F(CreateServiceTest, HandlerReplyAlwaysEncodes) {
  // A control character cannot travel in an XML reply; the handler's text replaces it.
  platform::helper::PeerCredentials peer;
  peer.uid = ::getuid();
  // The path literal is split after the control character because "b" is a hexadecimal digit and
  // would otherwise be taken into the escape.
  fnd::Value request = fnd::Value::dictionaryOf({{"OldKeyName", ""},
                                                 {"PathToStream", folder.path() + "/a\x01" "b.plist"},
                                                 {"SaveService", 0},
                                                 {"MoveServiceToTop", 0}});
  fnd::Value response(fnd::Value::Dictionary{});
  // The handler returns 0 although the file cannot be opened: the status covers the request, the
  // text covers the outcome.
  EXPECT_EQ(privhelper::DoCreateService(peer, request, response, &env), 0);
  std::string data = response["ResultData"].toString();
  EXPECT_NE(data.find("/a?b.plist\nCould Not Open Stream\n"), std::string::npos) << data;
  fnd::Bytes encoded;
  EXPECT_TRUE(fnd::plist::serialize(response, fnd::plist::Format::Xml, encoded).ok);
}

// The command table and the handler table pair up by position and both end with an empty entry;
// the handler refuses a request without its string keys before anything runs.
TEST(CommandTables, CreateServiceIsTheOneCommand) {
  const privhelper::BASCommandSpec& c = privhelper::kBASAuthorizationCommandSet[0];
  EXPECT_STREQ(c.commandName, "CreateService");
  EXPECT_STREQ(c.rightName, "com.ostrowave.cell.mac.faroline.connectionmanager.CreateService");
  EXPECT_STREQ(c.rightDefaultRule, "authenticate-admin");
  EXPECT_EQ(c.rightDescriptionKey, nullptr);
  const privhelper::BASCommandSpec& end = privhelper::kBASAuthorizationCommandSet[1];
  EXPECT_TRUE(!end.commandName && !end.rightName && !end.rightDefaultRule && !end.rightDescriptionKey && !end.userData);
  // Asserted, since the handler is called through this table entry further down.
  ASSERT_NE(privhelper::kBASAuthorizationCommandProcs[0], nullptr);
  EXPECT_EQ(privhelper::kBASAuthorizationCommandProcs[1], nullptr);

  platform::helper::PeerCredentials peer;
  peer.uid = ::getuid();
  struct Case {
    fnd::Value request;
    std::int32_t status;
  } cases[] = {
      {fnd::Value::dictionaryOf({{"PathToStream", "DELETE"}}), 100022},
      {fnd::Value::dictionaryOf({{"OldKeyName", 5}, {"PathToStream", "DELETE"}}), 100022},
      {fnd::Value::dictionaryOf({{"OldKeyName", ""}}), 100022},
      {fnd::Value::dictionaryOf({{"OldKeyName", std::string(1024, 'k')}, {"PathToStream", "DELETE"}}), -4960},
      {fnd::Value::dictionaryOf({{"OldKeyName", ""}, {"PathToStream", std::string(1024, 'p')}}), -4960},
  };
  // A missing key and one of the wrong type give the same status, while a string of 1024
  // characters gives another. The length limit belongs to the handler, as CreateService itself
  // takes longer paths above.
  for (const Case& k : cases) {
    fnd::Value response(fnd::Value::Dictionary{});
    EXPECT_EQ(privhelper::kBASAuthorizationCommandProcs[0](peer, k.request, response), k.status) << k.request.description();
    // A refused request leaves the reply empty, so a caller has only the status to go by.
    EXPECT_EQ(response.size(), 0u) << k.request.description();
  }
}

TEST(ServiceIDFromResult, CutsBetweenTheFirstTwoMarkers) {
  // The text holds two marked IDs and the first one, "abc", wins.
  EXPECT_EQ(privhelper::serviceIDFromResult("x XXZZXXVVabcXXZZXXVV y XXZZXXVVdefXXZZXXVV"), "abc");
  EXPECT_EQ(privhelper::serviceIDFromResult("XXZZXXVVabc"), "");
  EXPECT_EQ(privhelper::serviceIDFromResult("nothing"), "");
  // Two markers with nothing between them give the same empty result as none at all, so an empty
  // string means that there is no usable ID.
  EXPECT_EQ(privhelper::serviceIDFromResult("XXZZXXVVXXZZXXVV"), "");
}

}  // namespace
