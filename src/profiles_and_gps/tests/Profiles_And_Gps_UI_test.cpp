// The default user-facing services: addresses and the default browser are handed to the desktop's
// own tools (xdg-open, xdg-mime and the browser's desktop entry) as argument vectors.

#include "profiles_and_gps/Profiles_And_Gps_UI.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "foundation/Files.h"
#include "support/TempFolder.h"

namespace {

class DesktopTools : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = folder.path() + "/bin";
    data = folder.path() + "/data";
    out = folder.path() + "/out";
    fnd::files::createDirectories(bin);
    fnd::files::createDirectories(data + "/applications");
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath.c_str(), 1);
    ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  }
  // A tool that writes its arguments, one a line, to `out`.
  void Tool(const std::string& name, const std::string& body = "") {
    std::string script = "#!/bin/sh\n" + (body.empty() ? "for a in \"$@\"; do echo \"$a\"; done > '" + out + "'\n" : body);
    fnd::files::writeAtomically(bin + "/" + name, fnd::bytesOf(script), 0755);
  }
  // Everything the tool wrote, once it has closed its output. The tool runs on its own: `out` is a
  // named pipe, read until the tool's end (a two-minute guard against a tool that never runs).
  std::string Output() {
    std::string text;
    const int fd = ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return text;
    for (;;) {
      // Until a writer has opened the pipe, poll waits; after it has closed it, poll says so.
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 120000) <= 0) {
        ADD_FAILURE() << "the tool wrote nothing";
        break;
      }
      char buf[512];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) text.append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EAGAIN) break;
    }
    ::close(fd);
    return text;
  }

  testsupport::TempFolder folder{"ui-tools"};
  std::string bin, data, out, savedPath, savedData;
  pgs::Profiles_And_Gps_UI ui;
};

TEST_F(DesktopTools, AddressesGoToXdgOpenAsOneArgument) {
  Tool("xdg-open");
  EXPECT_TRUE(ui.Open_URL("http://portal.example/a b;$(x)"));
  EXPECT_EQ(Output(), "http://portal.example/a b;$(x)\n");
}

TEST_F(DesktopTools, DefaultBrowserStartsFromItsDesktopEntryWithoutAPage) {
  Tool("xdg-mime", "echo browser.desktop\n");
  Tool("fake-browser");
  fnd::files::writeAtomically(data + "/applications/browser.desktop",
                              fnd::bytesOf("[Desktop Entry]\nName=Browser\nExec=fake-browser --new-window \"two words\" %u\n"
                                           "[Desktop Action other]\nExec=other\n"));
  EXPECT_TRUE(ui.Launch_Default_Browser());
  EXPECT_EQ(Output(), "--new-window\ntwo words\n");
}

TEST_F(DesktopTools, NoBrowserKnownStartsNothing) {
  Tool("xdg-mime", "echo ../escape.desktop\n");
  EXPECT_FALSE(ui.Launch_Default_Browser());
  Tool("xdg-mime", "echo missing.desktop\n");
  EXPECT_FALSE(ui.Launch_Default_Browser());
}

}  // namespace
