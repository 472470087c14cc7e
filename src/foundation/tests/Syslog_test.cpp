/*
 * Sends messages through the syslog wrapper while standard error is redirected into a pipe, then
 * checks the lines that arrive.
 */
#include "foundation/Syslog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

using namespace fnd;

namespace {

// Runs `body` with standard error going into a pipe and answers what it wrote.
template <typename F>
std::string capturedStderr(F body) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Keeps the real standard error, so it can be put back before the results are checked.
  int saved = ::dup(2);
  ::dup2(fds[1], 2);
  body();
  ::dup2(saved, 2);
  ::close(saved);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  // The read ends once both write ends, fds[1] and descriptor 2, are closed or replaced. Nothing
  // drains the pipe while the body runs, so its output must fit the pipe's buffer.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  return out;
}

}  // namespace

TEST(Syslog, MessagesAreDataNotFormats) {
  const std::string out = capturedStderr([] {
    syslog::open("airdeck-test", true);
    syslog::error("100% done %s %n %x");
    // The length 10 carries the view past the NUL, yet the logged line must stop at "cut".
    syslog::write(syslog::Level::Notice, std::string_view("cut\0hidden", 10));
    syslog::close();
  });
  const std::string pid = std::to_string(::getpid());
  EXPECT_NE(out.find("airdeck-test[" + pid + "]: 100% done %s %n %x"), std::string::npos) << out;
  EXPECT_NE(out.find("airdeck-test[" + pid + "]: cut\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("hidden"), std::string::npos) << out;
}
