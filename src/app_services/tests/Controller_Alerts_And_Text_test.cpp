/*
 * Checks Controller_Alerts_And_Text in three areas: text conversions that need no state, values
 * and pages read from the application bundle, and alerts on the screen. Dialog_Test_Controller
 * supplies the texts and records beeps, questions and log lines, while Test_Bundle supplies the
 * Info values and resource files. The object under test remembers a service name it has read and a
 * question it has asked, so tests make a fresh one where that memory would hide a result. Page
 * loading runs against a small HTTP server on its own thread, and alerts go through runAlert,
 * which presses a button and fills a Seen.
 */
#include "app_services/Controller_Alerts_And_Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support/Alert_Driver.h"
#include "support/Dialog_Test_Controller.h"
#include "support/Test_Bundle.h"

using namespace app;
using namespace app::testing;
using C = Controller_Alerts_And_Text;

namespace {

// Names the bundles after the running test so that tests do not share one. Call it only inside a
// test, since current_test_info() is null elsewhere.
std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A one-shot HTTP server on 127.0.0.1: answers each connection with the next canned response,
// then stops. Stopped (and joined) by the destructor.
class Loopback_Http {
 public:
  explicit Loopback_Http(std::vector<std::string> responses) : responses_(std::move(responses)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind picks a free one and getsockname reads it back. Listening
    // starts before the thread does, so a client can connect as soon as the constructor returns.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    EXPECT_EQ(::listen(fd_, 4), 0);
    thread_ = std::thread([this] {
      for (const auto& response : responses_) {
        // Blocks until a client connects. An error here is the normal way out when the destructor
        // shuts the socket down before every response was used.
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        char buf[4096];
        std::string request;
        // A request may arrive in several reads, so they are gathered until the blank line that
        // ends the headers. A client that closes early also ends the loop.
        while (request.find("\r\n\r\n") == std::string::npos) {
          ssize_t n = ::read(c, buf, sizeof buf);
          if (n <= 0) break;
          request.append(buf, size_t(n));
        }
        requests.push_back(request);
        ssize_t ignored = ::write(c, response.data(), response.size());
        (void)ignored;
        ::close(c);
      }
    });
  }
  ~Loopback_Http() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // The join has to follow the shutdown, which wakes a blocked accept; otherwise a test that
    // makes fewer requests than there are responses would hang here.
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  static std::string ok(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  int port = 0;
  std::vector<std::string> requests;

 private:
  int fd_ = -1;
  std::vector<std::string> responses_;
  std::thread thread_;
};

}  // namespace

TEST(ControllerText, SafeAsciiAndUrlEscapes) {
  struct Case {
    std::optional<std::string> in;
    std::string safe;
    std::optional<std::string> escaped;
  };
  // The safe form puts one X for each non-ASCII character, not for each byte, and also for a
  // question mark: "Café?" gives "CafXX". Text that is not valid UTF-8 becomes "Unknown" as a
  // whole. Escaping works on that safe form and leaves spaces and percent signs alone. Only for an
  // absent string do the two differ in kind: "Unknown" against no value.
  const std::vector<Case> cases = {
      {std::nullopt, "Unknown", std::nullopt},
      {"", "", ""},
      {"a/b c=1", "a/b c=1", "a%2Fb c%3D1"},
      {"Café?", "CafXX", "CafXX"},
      {"日本", "XX", "XX"},
      {std::string("bad\xFF"), "Unknown", "Unknown"},
      {"$&+,/:;=?@", "$&+,/:;=X@", "%24%26%2B%2C%2F%3A%3B%3DX%40"},
      {"100% sure", "100% sure", "100% sure"},
      {"user@host:8080/p?q=1&r=2", "user@host:8080/pXq=1&r=2", "user%40host%3A8080%2FpXq%3D1%26r%3D2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.value_or("(nil)"));
    EXPECT_EQ(C::Convert_String_To_Safe_Ascii(c.in), c.safe);
    EXPECT_EQ(C::Escape_Temp_String_For_URL_CCS_Paranoia(c.in), c.escaped);
  }
  // De-escaping undoes the escapes (not the safe-ASCII step), case-sensitively.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> back = {
      {std::nullopt, std::nullopt},
      {"a%2Fb c%3D1", "a/b c=1"},
      {"%24%26%2B%2C%2F%3A%3B%3D%3F%40", "$&+,/:;=?@"},
      {"a%2fb", "a%2fb"},
      {"Café%40", "Café@"},
  };
  // "%3F" is turned back into a question mark although escaping never yields it, and lowercase
  // "%2f" stays as it is. Non-ASCII text passes through unchanged.
  for (const auto& [in, out] : back) EXPECT_EQ(C::Deescape_Temp_String_From_URL_CCS_Paranoia(in), out);
}

TEST(ControllerText, VersionNumbers) {
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t value;
  };
  // Each part fills 16 bits, the first one highest, and absent parts count as zero: "1.3.16" gives
  // 0x0001, 0x0003, 0x0010, 0x0000. A first part of 16383 is accepted and 16384 is not. Leading
  // zeros are allowed in "00001" but not in the six digits of "000001", and empty parts, letters
  // or a fifth part fail.
  for (const Case& c : {Case{"2.0.1.5", true, 0x0002000000010005ull}, Case{"1", true, 1ull << 48},
                        Case{"1.3.16", true, 0x0001000300100000ull}, Case{"16383.0.0.00001", true, 0x3FFF000000000001ull},
                        Case{"16384", false, 0}, Case{"1.2.3.4.5", false, 0}, Case{"", false, 0},
                        Case{"1..2", false, 0}, Case{"1.", false, 0}, Case{"1.a", false, 0},
                        Case{"000001", false, 0}, Case{"1.22222.3.4567890", false, 0},
                        Case{"00001.00002.00003.0004", false, 0}}) {
    SCOPED_TRACE(c.text);
    // Starts at a value no row expects, so a failed conversion must set the result to 0 rather
    // than leave it untouched.
    std::uint64_t v = 99;
    EXPECT_EQ(C::Convert_Version_String_To_Integer_64(c.text, v), c.ok);
    EXPECT_EQ(v, c.value);
  }
}

TEST(ControllerText, ApplicationBundleVersion) {
  Dialog_Test_Controller controller;
  struct Case {
    std::optional<std::string> value;
    bool avoidChecks;
    std::optional<std::string> expected;
  };
  // The value is cut at the first space, comma, tab or line end, so "2.0,beta" gives "2.0" and a
  // leading space leaves nothing. With avoidChecks the remaining text is not tested for being a
  // version, which is why "abc def" gives "abc" in one row and no value in the other.
  const std::vector<Case> cases = {
      {"2.0.1.5 (build 7)", false, "2.0.1.5"},
      {"2.0,beta", false, "2.0"},
      {"1.3.16.0\tx", false, "1.3.16.0"},
      {"1.3\n", false, "1.3"},
      {" 2.0.1.5", true, std::nullopt},
      {"", true, std::nullopt},
      {std::nullopt, true, std::nullopt},
      {"abc def", true, "abc"},
      {"abc def", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(absent)"));
    fnd::Value::Dictionary info;
    // An absent key and an empty string are separate cases, so the key is left out when the row
    // has no value.
    if (c.value) info["Bundle_Internal_Version"] = *c.value;
    info["CFBundleGetInfoString"] = "9.8.7.6, Copyright";
    Test_Bundle bundle(testName(), info);
    C text;
    EXPECT_EQ(text.Get_Application_Bundle_Version(true, c.avoidChecks), c.expected);
    // With false as first argument the answer comes from CFBundleGetInfoString, whatever the
    // internal version holds.
    EXPECT_EQ(text.Get_Application_Bundle_Version(false, false), "9.8.7.6");
  }
}

TEST(ControllerText, CorruptVersionAsksOncePerRun) {
  Dialog_Test_Controller controller;
  Test_Bundle bundle(testName(), {{"Bundle_Internal_Version", "v2 build"}});
  C text;
  EXPECT_FALSE(text.Get_Application_Bundle_Version(true, false));
  // The question carries the text already cut at the space, "v2" out of "v2 build".
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"beep", "ask abort 4 v2"}));
  EXPECT_FALSE(text.Get_Application_Bundle_Version(true, false));
  // Still the two calls from before: the same object neither beeps nor asks again.
  EXPECT_EQ(controller.calls.size(), 2u);
  // A user who chooses to quit ends the application.
  C again;
  // The new object has not asked yet, so it asks again; the list is cleared so that only its calls
  // are compared.
  controller.calls.clear();
  controller.answerAbort = true;
  EXPECT_FALSE(again.Get_Application_Bundle_Version(true, false));
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"beep", "ask abort 4 v2", "terminate"}));
}

TEST(ControllerText, NetworkServiceNameIsReadOnce) {
  Dialog_Test_Controller controller;
  // Both "%@" marks take the name, while the percent sign before the bracket must survive as plain
  // text.
  controller.texts["Svc"] = "Use %@ or %@ (100%)";
  {
    Test_Bundle bundle(testName(), {{"ZV_NetworkServiceName", "Ostro Net"}});
    C text;
    EXPECT_EQ(text.Get_Multilanguage_String_Insert_Network_Service("Svc"), "Use Ostro Net or Ostro Net (100%)");
    // A bundle with another name appears while the object lives, yet the next answer keeps the
    // name read first.
    Test_Bundle other(testName() + "2", {{"ZV_NetworkServiceName", "Other"}});
    EXPECT_EQ(text.Get_Multilanguage_String_Insert_Network_Service("Svc"), "Use Ostro Net or Ostro Net (100%)");
    EXPECT_EQ(text.Get_Multilanguage_String_Insert_Network_Service("Nope"), "#####");
  }
  Test_Bundle bare(testName() + "3", {});
  // A new object is needed here, as the first one would still hold its name. Without the key the
  // name reads "Unknown".
  C text;
  EXPECT_EQ(text.Get_Multilanguage_String_Insert_Network_Service("Svc"), "Use Unknown or Unknown (100%)");
}

TEST(ControllerText, CurrentHtmlPages) {
  Dialog_Test_Controller controller;
  Test_Bundle bundle(testName(), {});
  const std::string dir = "CrossPlatform_APPLICATION/Resources/";
  bundle.write(dir + "adverts/page.html", "<html><body>ad</body></html>");
  bundle.write(dir + "adverts/empty.html", "");
  bundle.write(dir + "adverts/blank.html", "<HTML></HTML>\n<p>rest</p>");
  const std::string outside = bundle.root + "/outside page.html";
  ASSERT_TRUE(fnd::files::writeAtomically(outside, fnd::bytesOf("<p>x</p>")).ok);
  // The doubled slash and the escaped space are deliberate: the answer must drop the extra slash
  // and keep "%20".
  const std::string outsideUrl = "file://" + bundle.root + "//outside%20page.html";

  struct Page {
    const char* name;
    const char* dynamicText;  // nullptr: no Dynamic file
    const char* staticText;   // nullptr: no Static file
    std::optional<std::string> expected;
  };
  // A Dynamic file wins over a Static one, as "Both" shows. Backslashes become slashes, doubled
  // slashes collapse, line ends are dropped and the scheme is put in lower case. $RESOURCEPATH
  // turns into the resource directory relative to the bundle. A page that is missing, empty or
  // opens with an empty HTML element gives no value, even if text follows that element.
  const std::vector<Page> pages = {
      {"Ad", nullptr, "$RESOURCEPATH\\adverts\\page.html\r\n", dir + "adverts/page.html"},
      {"Both", "$RESOURCEPATH/adverts//page.html", "$RESOURCEPATH/adverts/none.html", dir + "adverts/page.html"},
      {"Empty", "$RESOURCEPATH/adverts/empty.html", nullptr, std::nullopt},
      {"Blank", "$RESOURCEPATH/adverts/blank.html", nullptr, std::nullopt},
      {"Web", "HTTP://ads.example.test//x//y\n", nullptr, "http://ads.example.test/x/y"},
      {"Missing", "$RESOURCEPATH/adverts/none.html", nullptr, std::nullopt},
      {"Unreachable", "https://127.0.0.1:1/ad.html", nullptr, std::nullopt},
      {"Neither", nullptr, nullptr, std::nullopt},
  };
  for (const auto& p : pages) {
    if (p.dynamicText) bundle.write(dir + "Dynamic" + p.name + ".urlx", p.dynamicText);
    if (p.staticText) bundle.write(dir + "Static" + p.name + ".urlx", p.staticText);
  }
  bundle.write(dir + "DynamicLocal.urlx", outsideUrl);
  C text;
  for (const auto& p : pages) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(text.Get_Current_HTML(std::string(p.name)), p.expected);
  }
  // A file URL outside the resources is loaded and answered normalised.
  EXPECT_EQ(text.Get_Current_HTML(std::string("Local")), "file://" + bundle.root + "/outside%20page.html");
  EXPECT_FALSE(text.Get_Current_HTML(std::nullopt));
}

TEST(ControllerText, LoadingPagesOverHttp) {
  // Responses are handed out in order of connection, whatever path is asked for, so the loads
  // below must keep this order.
  Loopback_Http server({Loopback_Http::ok("<p>hello</p>"),
                        "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n",
                        "HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n"});
  EXPECT_EQ(C::Load_URL_Text(server.url("/a.html")), "<p>hello</p>");
  EXPECT_FALSE(C::Load_URL_Text(server.url("/missing.html")));
  // A redirect may not leave http(s).
  EXPECT_FALSE(C::Load_URL_Text(server.url("/redirect.html")));
  // Neither address needs the server: one has a scheme that is not loaded, the other is a file URL
  // that names a foreign host.
  EXPECT_FALSE(C::Load_URL_Text("ftp://127.0.0.1/x"));
  EXPECT_FALSE(C::Load_URL_Text("file://otherhost/etc/hostname"));
}

TEST(ControllerText, RegistryAlertLocations) {
  // The application object has to exist before an alert can create widgets.
  gui();
  Dialog_Test_Controller controller;
  controller.texts = {{"Registry_Missing_Or_Not_Creatable_Alert_1", "Registry missing"},
                      {"Registry_Missing_Or_Not_Creatable_Alert_2", "Reinstall."},
                      {"Button_OK", "OK"}};
  C text;
  // These locations only write the three log lines, the last joining the second text with the
  // location number. Location 2 below logs as well and also opens the alert.
  for (int location : {1, 3, 6}) {
    controller.logs.clear();
    EXPECT_EQ(text.Open_Registry_Missing_Or_Not_Creatable_Alert(location), 0);  // no alert: nothing to click
    EXPECT_EQ(controller.logs,
              (std::vector<std::string>{"========================= CAUTION ! ============================",
                                        "Registry missing",
                                        "Reinstall. == Error location = " + std::to_string(location)}));
  }
  controller.logs.clear();
  Seen seen;
  runAlert([&] { return text.Open_Registry_Missing_Or_Not_Creatable_Alert(2); }, clickFirst, seen);
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.message, "Registry missing");
  EXPECT_EQ(seen.second, "");
  EXPECT_EQ(controller.logs.size(), 3u);
}

TEST(ControllerText, NamedAlerts) {
  gui();
  Dialog_Test_Controller controller;
  controller.texts = {{"Button_OK", "OK"},
                      {"Button_Cancel", "Cancel"},
                      {"Main_No_Gps_Satellites_Indoors_Alert_1", "No satellites"},
                      {"Main_No_Gps_Satellites_Indoors_Alert_2", "Go outside."},
                      {"Main_Cannot_Launch_Tidewell_1", "Cannot launch"},
                      {"Main_Cannot_Launch_Tidewell_2", "Reason: %@ (%d)"},
                      {"Main_This_Feature_Is_Unimplemented_1", "Not yet"},
                      {"Main_This_Feature_Is_Unimplemented_2", "Later."}};
  C text;
  Seen seen;
  EXPECT_EQ(runAlert([&] { return text.Open_No_Gps_Satellites_Indoors_Alert(); }, clickSecond, seen), 1);
  EXPECT_EQ(seen.message, "No satellites");
  EXPECT_EQ(seen.info, "Go outside.");
  EXPECT_FALSE(seen.checkBox);
  EXPECT_TRUE(std::find(controller.calls.begin(), controller.calls.end(), "beep") == controller.calls.end());

  controller.calls.clear();
  // The argument holds a "%@" of its own, which must not be filled in again: "Reason: %@ (%d)"
  // becomes "Reason: 100% %@ busy (%d)", with the "%d" left as text.
  EXPECT_EQ(runAlert([&] { return text.Display_Cannot_Launch_Tidewell("100% %@ busy"); }, clickFirst, seen), 0);
  EXPECT_EQ(seen.info, "Reason: 100% %@ busy (%d)");
  EXPECT_EQ(seen.second, "");
  EXPECT_EQ(controller.calls.front(), "beep");

  // Cleared so that front() is the first call of this alert and not the beep of the previous one.
  controller.calls.clear();
  runAlert([&] { return text.Display_Unimplemented_Feature_Dialog(); }, clickFirst, seen);
  EXPECT_EQ(seen.message, "Not yet");
  EXPECT_EQ(controller.calls.front(), "beep");
}
