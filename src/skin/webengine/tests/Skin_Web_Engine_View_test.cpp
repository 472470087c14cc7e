// The Qt WebEngine web view of web view items against a real page server (Python's http.server on
// 127.0.0.1): the item loads the page and its script runs, a page that opens a new window loads it
// in place, and a navigation to a local file outside the permitted folders is refused.
#include "skin/webengine/Skin_Web_Engine_View.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "skin/Webkit_Skin_Object.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Test_Support.h"

extern char** environ;

namespace {

// The application object of this test lives until the process ends: the browser engine tears
// itself down after it, not before.
void Start_Qt() {
  static QApplication* app = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "skin_web_engine_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// python3 http.server on 127.0.0.1 at a free port, serving `folder`; stopped with the object.
class Page_Server {
 public:
  explicit Page_Server(const std::string& folder) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The server also ends when the test process does (it watches its parent).
    const std::string script =
        "import functools,http.server,os,sys,threading,time\n"
        "parent=os.getppid()\n"
        "def watch():\n"
        "  while os.getppid()==parent: time.sleep(0.5)\n"
        "  os._exit(0)\n"
        "threading.Thread(target=watch,daemon=True).start()\n"
        "h=functools.partial(http.server.SimpleHTTPRequestHandler,directory=sys.argv[1])\n"
        "h.func.log_message=lambda *a:None\n"
        "s=http.server.ThreadingHTTPServer(('127.0.0.1',0),h)\n"
        "print(s.server_address[1],flush=True)\n"
        "s.serve_forever()\n";
    std::vector<std::string> args = {"python3", "-c", script, folder};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    port = line.empty() ? 0 : std::stoi(line);
  }
  ~Page_Server() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
  std::string Url(const std::string& page) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + page; }
  pid_t pid = -1;
  int port = 0;
};

// Runs the Qt event loop until `done` or `limit_Ms` (the browser engine works in real time).
bool Wait_For(const std::function<bool()>& done, int limit_Ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limit_Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

class WebEngineItems : public ::testing::Test {
 protected:
  void SetUp() override {
    Start_Qt();
    skin::Use_Web_Engine_For_Web_View_Items();
    folder = bundle.Resources() + "/pages";
    std::filesystem::create_directories(folder);
    Write("page.html",
          "<html><head><title>Theatre</title></head><body>"
          "<script>document.title = 'Script ran: ' + (40 + 2);</script></body></html>");
    Write("opener.html",
          "<html><head><title>Opener</title></head><body>"
          "<script>window.open('second.html', '_blank');</script></body></html>");
    Write("second.html", "<html><head><title>Second</title></head><body>second</body></html>");
    Write("escape.html",
          "<html><head><title>Escape</title></head><body>"
          "<script>setTimeout(function(){ location.href = 'file:///etc/hostname'; }, 10);</script></body></html>");
    server = std::make_unique<Page_Server>(folder);
    ASSERT_GT(server->port, 0);
    skin::Webkit_Skin_Object::Set_Permitted_Page_Folders(std::vector<std::string>{bundle.Resources()});
  }
  void TearDown() override {
    item.reset();
    skin::Set_Web_View_Factory(nullptr);
    skin::Webkit_Skin_Object::Set_Permitted_Page_Folders(std::nullopt);
    server.reset();
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder + "/" + name) << text; }
  QWebEngineView* Load(const std::string& page) {
    item = skin::Webkit_Skin_Object::Create();
    skin::Webkit_Skin_Object::Init in;
    in.id = "Theater.WebBrowser";
    in.location_Rect = {10, 10, 380, 200};
    EXPECT_TRUE(item->Initialize_Webkit_Skin_Object(in));
    view.widget->show();
    item->Attach_Url_And_Redraw_If_Needed(item->Get_Resized_Location_Rect(), page, &view, false);
    auto* engine = dynamic_cast<skin::Skin_Web_Engine_View*>(item->Get_Web_View());
    return engine ? engine->Get_Engine_View() : nullptr;
  }
  bool qt_Started = (Start_Qt(), true);  // before any widget of the fixture
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  skintest::Test_Host_View view{400, 220, true};
  std::string folder;
  std::unique_ptr<Page_Server> server;
  std::shared_ptr<skin::Webkit_Skin_Object> item;
};

TEST_F(WebEngineItems, LoadsAServedPageAndRunsItsScript) {
  QWebEngineView* web = Load(server->Url("page.html"));
  ASSERT_TRUE(web);
  EXPECT_EQ(web->parentWidget(), view.widget.get());
  EXPECT_EQ(web->geometry(), QRect(10, 220 - 10 - 200, 380, 200));
  ASSERT_TRUE(Wait_For([&] { return web->title() == "Script ran: 42"; })) << web->title().toStdString();
  ASSERT_TRUE(Wait_For([&] { return item->Get_Resource_Completed_Count() > 0; }));
  EXPECT_GE(item->Get_Resource_Count(), 1u);
  view.widget->grab().save(QString::fromStdString(skintest::Screenshot_Dir() + "/web_view_item.png"));
}

TEST_F(WebEngineItems, NewWindowLoadsInPlace) {
  QWebEngineView* web = Load(server->Url("opener.html"));
  ASSERT_TRUE(web);
  ASSERT_TRUE(Wait_For([&] { return web->title() == "Second"; })) << web->title().toStdString();
  EXPECT_TRUE(web->url().toString().endsWith("/second.html"));
  EXPECT_EQ(QApplication::topLevelWidgets().count(view.widget.get()), 1);
}

TEST_F(WebEngineItems, NavigationOutOfThePermittedPagesIsRefused) {
  // A page of the permitted folder, shown as a file, tries to go to a file elsewhere (which the
  // engine itself would let a local page do).
  QWebEngineView* web = Load(folder + "/escape.html");
  ASSERT_TRUE(web);
  ASSERT_TRUE(Wait_For([&] { return controller.Logged_Containing("page refused"); }));
  Wait_For([] { return false; }, 1000);  // a refused navigation must not land later either
  EXPECT_EQ(web->title(), "Escape");
  EXPECT_TRUE(web->url().toString().endsWith("/escape.html"));
}

}  // namespace
