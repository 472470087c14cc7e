/*
 * Starts a child program with posix_spawn and reports its end through a run loop. A launch turns
 * the stream settings into file actions, spawns directly or through a long-lived helper thread,
 * then registers a process descriptor or a polling timer with the loop. Either one leads to
 * onExited, which posts the notification and calls the handler once. The status queries go through
 * reap, which collects the child under mu_ and keeps its raw status for later callers.
 */
#include "foundation/Task.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <thread>

#include "foundation/NotificationCenter.h"

extern char** environ;

namespace fnd {
namespace {

Status errnoFailure(const std::string& what, int e) { return Status::failure(what + ": " + std::strerror(e), e); }

// Holds what one launch needs until it returns. The destructor closes the child's ends on success
// and failure alike: a write end left open in the parent would keep readToEnd from ever seeing
// end-of-file. Parent ends are closed only by abandonParentEnds, since after a successful spawn
// they belong to the task.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  std::vector<int> childEnds;  // closed in the parent after the spawn
  std::vector<int> parentEnds;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    for (int fd : childEnds) ::close(fd);
  }
  void abandonParentEnds() {
    for (int fd : parentEnds) ::close(fd);
    parentEnds.clear();
  }
};

// The program that asks the kernel for the parent-death signal and then runs the child
// (util-linux, part of every Debian system).
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Children that end with the program are started from this thread, which lives as long as the
// process: the kernel sends the parent-death signal when the thread that started the child ends,
// and the threads that launch tasks may be short-lived. Its state is never destroyed, so it stays
// usable while the process exits.
class Lifetime_Spawner {
 public:
  static Lifetime_Spawner& shared() {
    static Lifetime_Spawner* spawner = new Lifetime_Spawner;
    return *spawner;
  }
  // Runs `spawn` on the spawner thread and answers its result.
  int run(const std::function<int()>& spawn) {
    std::unique_lock lock(mu_);
    // The job lives in this stack frame and the queue holds just its address, so run must not
    // return before finished is set.
    Job job{&spawn};
    jobs_.push_back(&job);
    wake_.notify_all();
    done_.wait(lock, [&] { return job.finished; });
    return job.result;
  }

 private:
  struct Job {
    const std::function<int()>* spawn;
    int result = 0;
    bool finished = false;
  };
  Lifetime_Spawner() {
    std::thread([this] { serve(); }).detach();
  }
  void serve() {
    std::unique_lock lock(mu_);
    for (;;) {
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      Job* job = jobs_.front();
      jobs_.erase(jobs_.begin());
      // The lock is dropped during the spawn so other threads can queue jobs meanwhile; jobs still
      // run one at a time, in arrival order.
      lock.unlock();
      int result = (*job->spawn)();
      lock.lock();
      job->result = result;
      job->finished = true;
      // Several callers may be waiting on done_, so all are woken and each checks its own job's
      // flag.
      done_.notify_all();
    }
  }
  std::mutex mu_;
  std::condition_variable wake_, done_;
  std::vector<Job*> jobs_;
};

}  // namespace

std::shared_ptr<Task> Task::create() { return std::shared_ptr<Task>(new Task); }

std::shared_ptr<Task> Task::launched(const std::string& path, const std::vector<std::string>& arguments,
                                     Status* error) {
  auto t = create();
  t->setLaunchPath(path);
  t->setArguments(arguments);
  Status s = t->launch();
  if (error) *error = s;
  return s ? t : nullptr;
}

Task::~Task() {
  for (int fd : {stdinPipe_, stdoutPipe_, stderrPipe_})
    if (fd >= 0) ::close(fd);
  if (exitSource_) exitSource_->invalidate();
  if (exitPoll_) exitPoll_->invalidate();
  if (pidFd_ >= 0) ::close(pidFd_);
  // A child that already ended is reaped here; one still running is left to run, as it would be
  // with the original, and becomes the init process's child when we exit.
  if (pid_ > 0 && !reaped_) {
    int st;
    ::waitpid(pid_, &st, WNOHANG);
  }
}

Status Task::launch(RunLoop* loop) {
  if (pid_ > 0) return Status::failure("task: already launched", EBUSY);
  if (launchPath_.empty()) return Status::failure("task: no launch path", EINVAL);
  if (!loop) loop = &RunLoop::current();

  SpawnSetup s;
  auto route = [&](const Io& io, int target, bool input, int* parentEnd) -> Status {
    switch (io.kind) {
      case Io::Kind::Inherit:
        return {};
      case Io::Kind::Null:
        posix_spawn_file_actions_addopen(&s.actions, target, "/dev/null", input ? O_RDONLY : O_WRONLY, 0);
        return {};
      case Io::Kind::Pipe: {
        int p[2];
        // Close-on-exec keeps both ends out of programs that other threads start meanwhile. The
        // dup2 action gives the child a copy without that flag.
        if (::pipe2(p, O_CLOEXEC) != 0) return errnoFailure("task: cannot make a pipe", errno);
        int child = input ? p[0] : p[1];
        int parent = input ? p[1] : p[0];
        s.childEnds.push_back(child);
        s.parentEnds.push_back(parent);
        *parentEnd = parent;
        posix_spawn_file_actions_adddup2(&s.actions, child, target);
        return {};
      }
      case Io::Kind::File: {
        int flags = input ? (O_RDONLY | O_CLOEXEC)
                          : (O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (io.append ? O_APPEND : O_TRUNC));
        int fd = ::open(io.path.c_str(), flags, 0600);
        if (fd < 0) return errnoFailure("task: cannot open '" + io.path + "'", errno);
        s.childEnds.push_back(fd);
        posix_spawn_file_actions_adddup2(&s.actions, fd, target);
        return {};
      }
      case Io::Kind::Fd:
        // F_GETFD changes nothing; it fails when the number is not an open descriptor, so the
        // mistake is reported before the spawn.
        if (io.fd < 0 || ::fcntl(io.fd, F_GETFD) < 0) return Status::failure("task: not an open descriptor", EBADF);
        posix_spawn_file_actions_adddup2(&s.actions, io.fd, target);
        return {};
      case Io::Kind::SameAsOutput:
        // File actions run in the order they were added, and the loop below routes 0, 1, 2.
        // Descriptor 1 therefore already has its final target when it is copied to 2.
        posix_spawn_file_actions_adddup2(&s.actions, STDOUT_FILENO, target);
        return {};
    }
    return {};
  };
  int inEnd = -1, outEnd = -1, errEnd = -1;
  // SameAsOutput has no meaning for input or for output itself: input falls back to /dev/null and
  // output to the inherited stream.
  Io in = stdin_.kind == Io::Kind::SameAsOutput ? Io::null() : stdin_;
  Io err = stderr_;
  Io out = stdout_.kind == Io::Kind::SameAsOutput ? Io::inherit() : stdout_;
  for (auto [io, target, input, end] : {std::tuple{&in, 0, true, &inEnd}, std::tuple{&out, 1, false, &outEnd},
                                        std::tuple{&err, 2, false, &errEnd}}) {
    Status st = route(*io, target, input, end);
    if (!st) {
      // An earlier stream may already have a pipe, for example when input is a pipe and the error
      // file then cannot be opened.
      s.abandonParentEnds();
      return st;
    }
  }
  // Added after the dup2 actions, so the sources are still open when they are copied; the child
  // then keeps only 0, 1 and 2.
  posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
  // File paths were already opened by the parent, so relative ones resolve against the parent's
  // directory, not this one.
  if (!currentDirectory_.empty()) posix_spawn_file_actions_addchdir_np(&s.actions, currentDirectory_.c_str());

  // A signal mask and ignored signals survive exec. The child starts with nothing blocked and with
  // default actions for the signals listed, whatever the parent has set.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  // When setpriv is not executable here, the child takes the plain path: no parent-death signal
  // and no process group of its own.
  const bool endsWithProgram = endsWithProgram_ && ::access(kSetpriv, X_OK) == 0;
  if (endsWithProgram) {
    // The program runs behind setpriv: what the spawn itself would report is checked here.
    struct stat st {};
    // A directory can pass the X_OK test, so anything but a regular file is turned into EACCES
    // first, as exec would answer.
    int e = ::stat(launchPath_.c_str(), &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EACCES : 0;
    if (e == 0 && ::access(launchPath_.c_str(), X_OK) != 0) e = errno;
    if (e != 0) {
      s.abandonParentEnds();
      return errnoFailure("task: cannot launch '" + launchPath_ + "'", e);
    }
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&s.attr, 0);
  }
  posix_spawnattr_setflags(&s.attr, flags);

  std::vector<std::string> envStrings;
  std::vector<char*> envp;
  char** envArg = environ;
  if (environment_) {
    for (const auto& [k, v] : *environment_) envStrings.push_back(k + "=" + v);
    // Pointers are taken in a second pass, because growing envStrings may move its strings and
    // leave earlier pointers dangling. The argument vector below is built the same way.
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    envArg = envp.data();
  }
  std::vector<std::string> argStrings;
  // With /bin/ls and -l this gives "/usr/bin/setpriv --pdeathsig TERM -- /bin/ls -l". The "--"
  // ends setpriv's own options, and setpriv execs the program in place, so pid stays the child's.
  if (endsWithProgram) argStrings = {kSetpriv, "--pdeathsig", "TERM", "--"};
  argStrings.push_back(launchPath_);
  for (const auto& a : arguments_) argStrings.push_back(a);
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  auto spawn = [&] { return posix_spawn(&pid, argv[0], &s.actions, &s.attr, argv.data(), envArg); };
  int rc = endsWithProgram ? Lifetime_Spawner::shared().run(spawn) : spawn();
  // posix_spawn returns the error number itself instead of setting errno.
  if (rc != 0) {
    s.abandonParentEnds();
    return errnoFailure("task: cannot launch '" + launchPath_ + "'", rc);
  }
  pid_ = pid;
  stdinPipe_ = inEnd;
  stdoutPipe_ = outEnd;
  stderrPipe_ = errEnd;

  // Both callbacks hold self, so a launched task stays alive until onExited drops them, even if
  // the caller lets go of its pointer.
  auto self = shared_from_this();
  int pfd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (pfd >= 0) {
    ::fcntl(pfd, F_SETFD, FD_CLOEXEC);
    pidFd_ = pfd;
    exitSource_ = loop->addFdSource(pfd, FdSource::Readable, [self](unsigned) { self->onExited(); });
  }
  if (!exitSource_) {
    // No process descriptors on this kernel: look for the end every 50 ms instead.
    exitPoll_ = loop->scheduleTimer(
        0.05, true,
        [self](Timer&) {
          if (self->reap(false)) self->onExited();
        },
        Mode::Common());
  }
  return {};
}

// Answers whether the child has ended, collecting it if needed. Once reaped_ is set, waitpid is
// not called again, because the pid may by then belong to another process.
bool Task::reap(bool block) {
  std::lock_guard lock(mu_);
  if (reaped_) return true;
  if (pid_ <= 0) return false;
  int st = 0;
  pid_t r;
  do {
    // With WNOHANG a running child gives 0, which matches neither branch below, so reaped_ stays
    // false.
    r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    reaped_ = true;
    rawStatus_ = st;
    reason_ = WIFSIGNALED(st) ? TerminationReason::UncaughtSignal : TerminationReason::Exit;
  } else if (r < 0) {
    // Somebody else collected the child; its status is lost.
    reaped_ = true;
    // Here -1 marks a lost status: terminationStatus answers -1 while terminationReason answers
    // Exit.
    rawStatus_ = -1;
    reason_ = TerminationReason::Exit;
  }
  return reaped_;
}

void Task::onExited() {
  // Keeps the task alive to the end of this method, since dropping the source or timer may release
  // the callback's reference, possibly the last.
  auto self = shared_from_this();
  {
    // Lets one call through, and is released before reap locks the same non-recursive mutex.
    std::lock_guard lock(mu_);
    if (notified_) return;
    notified_ = true;
  }
  // The child has already ended, so this does not wait long. If waitUntilExit collected it
  // earlier, the notification still goes out.
  reap(true);
  if (exitSource_) {
    exitSource_->invalidate();
    exitSource_.reset();
  }
  if (pidFd_ >= 0) {
    ::close(pidFd_);
    pidFd_ = -1;
  }
  if (exitPoll_) {
    exitPoll_->invalidate();
    exitPoll_.reset();
  }
  // The status is stored and mu_ is free by now, so observers and the handler can call
  // terminationStatus.
  NotificationCenter::defaultCenter().post(kDidTerminateNotification, this);
  if (terminationHandler_) terminationHandler_(*this);
}

bool Task::isRunning() { return pid_ > 0 && !reap(false); }

void Task::waitUntilExit() {
  if (pid_ > 0) reap(true);
}

int Task::terminationStatus() {
  if (pid_ <= 0 || !reap(false)) return -1;
  std::lock_guard lock(mu_);
  if (rawStatus_ == -1) return -1;
  // Exit code 15 and death by SIGTERM both answer 15; terminationReason tells them apart.
  if (WIFEXITED(rawStatus_)) return WEXITSTATUS(rawStatus_);
  if (WIFSIGNALED(rawStatus_)) return WTERMSIG(rawStatus_);
  return -1;
}

Task::TerminationReason Task::terminationReason() {
  if (pid_ <= 0 || !reap(false)) return TerminationReason::None;
  std::lock_guard lock(mu_);
  return reason_;
}

bool Task::signal(int sig) {
  std::lock_guard lock(mu_);
  // A child not yet reaped keeps its pid, even as a zombie. Checking under the lock keeps reap
  // from freeing the number before kill uses it.
  if (pid_ <= 0 || reaped_) return false;
  return ::kill(pid_, sig) == 0;
}

bool Task::terminate() { return signal(SIGTERM); }
bool Task::interrupt() { return signal(SIGINT); }
bool Task::suspend() { return signal(SIGSTOP); }
bool Task::resume() { return signal(SIGCONT); }

// The descriptor comes by reference so that it can be set to -1: a second call then returns empty
// data, and the destructor does not close the number again.
Bytes Task::readToEnd(int& fd) {
  Bytes out;
  if (fd < 0) return out;
  std::uint8_t buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.insert(out.end(), buf, buf + n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(fd);
  fd = -1;
  return out;
}

Status Task::writeStandardInput(const Bytes& data) {
  if (stdinPipe_ < 0) return Status::failure("task: standard input is not a pipe", EBADF);
  // A child that stopped reading must not kill us with SIGPIPE: block it while writing and
  // swallow one that became pending.
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  size_t done = 0;
  int err = 0;
  while (done < data.size()) {
    // A write may take only part of the data. If 65536 of 100000 bytes go out, the next write
    // starts at offset 65536 with 34464 left.
    ssize_t n = ::write(stdinPipe_, data.data() + done, data.size() - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      err = errno ? errno : EIO;
      break;
    }
  }
  // SIGPIPE from write goes to the writing thread, so it is pending here. The zero timeout
  // collects it without waiting, and this must happen before the old mask returns, or it would be
  // delivered.
  if (err == EPIPE) {
    timespec zero{};
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (err) return errnoFailure("task: cannot write to standard input", err);
  return {};
}

void Task::closeStandardInput() {
  if (stdinPipe_ >= 0) {
    ::close(stdinPipe_);
    stdinPipe_ = -1;
  }
}

}  // namespace fnd
