#include "skin/Skin_Cached_Chromakey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "foundation/Thread.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Png_Decoder.h"

namespace skin {
namespace {

bool isThreeComponentColour(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
      return false;
    case QImage::Format_Indexed8:
      return !image.isGrayscale();
    default:
      return true;
  }
}

std::uint32_t packed(Skin_Cached_Chromakey::Key_Color key) {
  return (std::uint32_t(key.red) << 16) | (std::uint32_t(key.green) << 8) | key.blue;
}

Skin_Cached_Chromakey::Key_Color unpacked(std::uint32_t key) {
  return {std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key)};
}

// What one decode of a file gives: its drawable form and the keyed forms asked for that need no
// note in the log (art the fast masking cannot take is keyed later by the loading thread).
struct Decoded_File {
  QImage drawable;
  bool three_Components = false;
  std::map<std::uint32_t, QImage> keyed;
};

// Files of art larger than this are left to Qt's reader, which reads them itself.
constexpr std::size_t kMost_Art_File_Bytes = std::size_t(64) << 20;

// Decodes `bytes`, the content of the file at `path` (empty when it was not read; Qt's reader then
// reads the file itself, as it does for every file that is no plain PNG).
Decoded_File Decode_Data(const fnd::Bytes& bytes, const std::string& path, const std::vector<std::uint32_t>& keys) {
  Decoded_File f;
  std::optional<QImage> plain_Png = Skin_Png_Decoder::Decode_Bytes(bytes.data(), bytes.size());
  QImage decoded = plain_Png ? std::move(*plain_Png) : QImageReader(QString::fromStdString(path)).read();
  if (decoded.isNull()) return f;
  f.three_Components = isThreeComponentColour(decoded);
  // Converted in place where Qt can (the decoded pixels are not shared yet).
  const QImage::Format wanted = decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  if (decoded.format() != wanted) decoded.convertTo(wanted);
  f.drawable = std::move(decoded);
  for (std::uint32_t k : keys) {
    if (f.drawable.hasAlphaChannel())
      f.keyed[k] = f.drawable;
    else if (f.three_Components)
      f.keyed[k] = Skin_Cached_Chromakey::Mask_Key_Colour(f.drawable, unpacked(k));
  }
  return f;
}

Decoded_File Decode_File(const std::string& path, const std::vector<std::uint32_t>& keys) {
  fnd::Bytes bytes;
  if (!fnd::files::readFile(path, bytes, kMost_Art_File_Bytes)) bytes.clear();
  return Decode_Data(bytes, path, keys);
}

// The version of a file of art its status gives.
Skin_Cached_Chromakey::File_Version Version_Of(const struct stat& st) {
  return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
          std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A file of art as a decoding thread finds it: read whole when it is a regular file and not a
// link, with the version of what was read.
struct Read_Art_File {
  bool plain_File = false;
  Skin_Cached_Chromakey::File_Version version;
  fnd::Bytes bytes;  // empty when the file is too large to read here
};

Read_Art_File Read_Plain_Art_File(const std::string& path) {
  Read_Art_File r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return r;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    r.plain_File = true;
    r.version = Version_Of(st);
    if (std::uint64_t(st.st_size) <= kMost_Art_File_Bytes) {
      // One more byte than the file had, to see that it has not grown since.
      r.bytes.resize(std::size_t(st.st_size) + 1);
      std::size_t got = 0;
      while (got < r.bytes.size()) {
        const ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
      }
      // Changed while read: the version does not say what was read; the loading thread looks again.
      if (got != std::size_t(st.st_size)) r.plain_File = false;
      r.bytes.resize(got);
    }
  }
  ::close(fd);
  return r;
}

// One decode a cache asked for, queued for the shared decoding threads.
struct Decode_Job {
  std::string canonical;  // as the hint made it from the folder's canonical path and the file's name
  std::vector<std::uint32_t> keys;
  enum class State { Queued, Running, Done } state = State::Queued;
  // What the decoding thread found on disk before it decoded: whether the file is a regular file
  // and no link (else the loading thread looks for itself and nothing is decoded), the version it
  // read and the size the header of what it read gives (nullopt for art that is no PNG), and when.
  bool located = false, plain_File = false;
  Skin_Cached_Chromakey::File_Version version;
  std::optional<QSize> header_Size;
  std::chrono::steady_clock::time_point located_At;
  Decoded_File result;
};

// The process's art decoding threads, shared by every cache: a queue they drain in order. A
// thread starts when there is work and no idle thread for it, or when a skin load is about to
// name its art (the loading thread starts at most one each time; the threads start the others, up
// to the limit and, for work, no more than there is work for, so thread starts cost the loading
// thread little), waits a second for more work and then ends. Threads are made without the lock
// held: the loading thread never waits for a thread start to look at its decodes. Threads outlive
// the cache that queued their work, so a skin load that follows another one finds them running; a
// cache only waits for its own decodes in progress when it lets go of them.
class Art_Decoders {
 public:
  // Never destroyed (caches that are statics themselves may still let go of their decodes while
  // the process ends); its threads are ended when the process exits.
  static Art_Decoders& Shared() {
    static Art_Decoders* decoders = [] {
      auto* d = new Art_Decoders;
      std::atexit([] { Shared().End_Threads(); });
      return d;
    }();
    return *decoders;
  }

  // Guards the queue and the state and result of every job.
  std::mutex mu;
  // Notified whenever a job is done.
  std::condition_variable finished;

  // Queues `jobs` and makes sure threads are there for them. The caller wakes at most one waiting
  // thread; each thread that takes a job wakes the next one while work is left, so waking threads
  // costs the loading thread little.
  void Enqueue(std::vector<std::shared_ptr<Decode_Job>> jobs) {
    if (jobs.empty()) return;
    bool wake = false, wake_All = false, start = false;
    {
      std::lock_guard lock(mu);
      if (stopping) return;
      for (auto& job : jobs) queue.push_back(std::move(job));
      for (auto w = workers.begin(); w != workers.end();)
        if ((*w)->isFinished()) {
          (*w)->join();
          w = workers.erase(w);
        } else {
          ++w;
        }
      const std::size_t wanted = std::min(limit, Queued_Count());
      // A thread that waits for work starts the others; when every thread is busy the loading
      // thread starts one for that.
      if (alive == 0 || (idle == 0 && alive < wanted)) {
        ++alive;
        start = true;
      }
      if (alive < wanted) more_Workers_Wanted = true;
      wake = idle > 0;
      // Threads waiting for work all start at once when there is work for more than one.
      wake_All = wanted > 1;
    }
    if (start) Start_Workers(1);
    if (wake) wake_All ? work_Ready.notify_all() : work_Ready.notify_one();
  }

  // Has the threads up and waiting for the art a skin load is about to name: starts one when none
  // is running, which starts the others up to the limit.
  void Stand_By() {
    bool start = false, wake = false;
    {
      std::lock_guard lock(mu);
      if (stopping) return;
      if (alive == 0) {
        ++alive;
        start = true;
      }
      if (alive < limit) {
        more_Workers_Wanted = true;
        all_Workers_Wanted = true;
        wake = !start && idle > 0;
      }
    }
    if (start) Start_Workers(1);
    if (wake) work_Ready.notify_one();
  }

 private:
  Art_Decoders() = default;
  // At the end of the process: the threads still waiting for work end before the statics they
  // use go; no thread starts after this.
  void End_Threads() {
    // A child made by fork has none of these threads.
    if (::getpid() != owner) return;
    std::vector<std::shared_ptr<fnd::Thread>> ending;
    {
      std::lock_guard lock(mu);
      stopping = true;
      queue.clear();
      ending.swap(workers);
    }
    work_Ready.notify_all();
    for (auto& w : ending) w->join();
  }

  // At most this many threads, one core left to the loading thread.
  static std::size_t Worker_Limit() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 6);
  }

  // With `mu` held: jobs still waiting (jobs a cache took back or dropped are passed by).
  std::size_t Queued_Count() {
    while (!queue.empty() && queue.front()->state != Decode_Job::State::Queued) queue.pop_front();
    return queue.size();
  }

  // Without `mu` held: starts `count` threads whose places the caller has counted in `alive` (a
  // thread that does not start gives its place back; one that starts while the threads are ending
  // is waited for here).
  void Start_Workers(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      auto worker = fnd::Thread::create([this] { Work(); }, "skin art");
      const bool started = worker && worker->start();
      std::unique_lock lock(mu);
      if (!started) {
        --alive;
        continue;
      }
      if (stopping) {
        lock.unlock();
        worker->join();
        continue;
      }
      workers.push_back(std::move(worker));
    }
  }

  void Work() {
    std::unique_lock lock(mu);
    for (;;) {
      if (stopping) break;
      if (more_Workers_Wanted) {
        more_Workers_Wanted = false;
        const std::size_t wanted = all_Workers_Wanted ? limit : std::min(limit, Queued_Count() + 1);
        all_Workers_Wanted = false;
        if (alive < wanted) {
          const std::size_t more = wanted - alive;
          alive += more;
          lock.unlock();
          Start_Workers(more);
          lock.lock();
          continue;
        }
      }
      if (Queued_Count() == 0) {
        ++idle;
        const bool woken = work_Ready.wait_for(lock, std::chrono::seconds(1), [&] {
          return stopping || more_Workers_Wanted || Queued_Count() > 0;
        });
        --idle;
        if (woken) continue;
        break;
      }
      std::shared_ptr<Decode_Job> job = queue.front();
      queue.pop_front();
      job->state = Decode_Job::State::Running;
      const bool wake_Next = idle > 0 && Queued_Count() > 0;
      lock.unlock();
      if (wake_Next) work_Ready.notify_one();
      // Found and read first: the loading thread can size the art from this look while the decode
      // goes on.
      Read_Art_File file = Read_Plain_Art_File(job->canonical);
      lock.lock();
      // Taken back meanwhile by the loading thread, which decodes it itself.
      if (job->state != Decode_Job::State::Running) continue;
      job->located = true;
      job->plain_File = file.plain_File;
      job->version = file.version;
      job->header_Size = Skin_Png_Decoder::Header_Size(file.bytes.data(), file.bytes.size());
      job->located_At = std::chrono::steady_clock::now();
      lock.unlock();
      Decoded_File result = file.plain_File ? Decode_Data(file.bytes, job->canonical, job->keys) : Decoded_File{};
      lock.lock();
      job->result = std::move(result);
      job->state = Decode_Job::State::Done;
      finished.notify_all();
    }
    --alive;
  }

  std::condition_variable work_Ready;
  std::deque<std::shared_ptr<Decode_Job>> queue;
  std::vector<std::shared_ptr<fnd::Thread>> workers;
  std::size_t alive = 0, idle = 0;
  bool stopping = false, more_Workers_Wanted = false, all_Workers_Wanted = false;
  const std::size_t limit = Worker_Limit();
  const pid_t owner = ::getpid();
};

}  // namespace

// The decodes one cache's Prefetch_Art queued, by canonical path, until the loading thread
// collects them.
struct Skin_Cached_Chromakey::Prefetch {
  Art_Decoders& decoders = Art_Decoders::Shared();
  std::unordered_map<std::string, std::shared_ptr<Decode_Job>> jobs;  // by canonical path; guarded by decoders.mu

  // The prefetched decode of `canonical` at `version`, waiting for a thread that is decoding it and
  // decoding here what no thread has started reading; nullopt when none was asked for, the file has
  // changed since or the thread did not decode it.
  std::optional<Decoded_File> Take(const std::string& canonical, const File_Version& version) {
    std::unique_lock lock(decoders.mu);
    auto it = jobs.find(canonical);
    if (it == jobs.end()) return std::nullopt;
    const std::shared_ptr<Decode_Job> job = std::move(it->second);
    jobs.erase(it);
    // Not started, or taken by a thread that has not read the file yet (a thread that was woken may
    // not run for a while on a busy machine): decoded here rather than waited for.
    if (job->state == Decode_Job::State::Queued || (job->state == Decode_Job::State::Running && !job->located)) {
      job->state = Decode_Job::State::Done;  // the threads pass it by, or drop it once read
      lock.unlock();
      return Decode_File(job->canonical, job->keys);
    }
    decoders.finished.wait(lock, [&] { return job->state == Decode_Job::State::Done; });
    if (!job->plain_File || !(job->version == version)) return std::nullopt;
    return std::move(job->result);
  }

  // The size of a finished decode of `canonical` at `version`: nullopt when there is none yet, an
  // empty size when that decode failed.
  std::optional<QSize> Finished_Size(const std::string& canonical, const File_Version& version) {
    std::lock_guard lock(decoders.mu);
    auto it = jobs.find(canonical);
    if (it == jobs.end()) return std::nullopt;
    const Decode_Job& job = *it->second;
    if (job.state != Decode_Job::State::Done || !job.located || !job.plain_File || !(job.version == version))
      return std::nullopt;
    return job.result.drawable.isNull() ? QSize() : job.result.drawable.size();
  }

  // What a decoding thread found of `canonical` no longer ago than `fresh`: the version it read and
  // the art's size (of the finished decode, else from the header it read; empty when the decode
  // failed). nullopt when no thread has looked yet (`*not_Yet` is then set), the look is older, the
  // file was no plain file or its size is not known without decoding.
  std::optional<std::pair<File_Version, QSize>> Look(const std::string& canonical, std::chrono::steady_clock::duration fresh,
                                                      bool* not_Yet) {
    *not_Yet = false;
    std::lock_guard lock(decoders.mu);
    auto it = jobs.find(canonical);
    if (it == jobs.end()) return std::nullopt;
    const Decode_Job& job = *it->second;
    if (!job.located) {
      *not_Yet = job.state != Decode_Job::State::Done;
      return std::nullopt;
    }
    if (!job.plain_File || std::chrono::steady_clock::now() - job.located_At > fresh) return std::nullopt;
    if (job.state == Decode_Job::State::Done)
      return std::pair{job.version, job.result.drawable.isNull() ? QSize() : job.result.drawable.size()};
    if (!job.header_Size) return std::nullopt;
    return std::pair{job.version, *job.header_Size};
  }

  // Drops what was not started and waits for this cache's decodes in progress; prefetching can
  // start again.
  void Stop() {
    std::unique_lock lock(decoders.mu);
    for (auto& [canonical, job] : jobs)
      if (job->state == Decode_Job::State::Queued) job->state = Decode_Job::State::Done;
    decoders.finished.wait(lock, [&] {
      for (const auto& [canonical, job] : jobs)
        if (job->state == Decode_Job::State::Running) return false;
      return true;
    });
    jobs.clear();
  }
};

Skin_Cached_Chromakey::Skin_Cached_Chromakey() = default;

Skin_Cached_Chromakey::~Skin_Cached_Chromakey() { Stop_Prefetch(); }

void Skin_Cached_Chromakey::Stop_Prefetch() {
  if (prefetch) prefetch->Stop();
}

void Skin_Cached_Chromakey::Start_Decoding_Threads() { Art_Decoders::Shared().Stand_By(); }

QImage Skin_Cached_Chromakey::Drawable_Form(const QImage& art) {
  if (art.isNull()) return {};
  const QImage::Format wanted = art.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  return art.format() == wanted ? art : art.convertToFormat(wanted);
}

QImage Skin_Cached_Chromakey::Mask_Key_Colour(const QImage& art, Key_Color key) {
  if (art.isNull()) return {};
  QImage source = art;
  const QImage::Format f = source.format();
  if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
    source = art.convertToFormat(art.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (source.isNull()) return {};
  QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  const QImage::Format in = source.format();
  const QRgb k = packed(key);
  const int width = source.width(), height = source.height();
  const uchar* sourceBits = source.constBits();
  uchar* outBits = out.bits();
  const qsizetype sourceStride = source.bytesPerLine(), outStride = out.bytesPerLine();
  for (int y = 0; y < height; ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(sourceBits + y * sourceStride);
    QRgb* o = reinterpret_cast<QRgb*>(outBits + y * outStride);
    if (in == QImage::Format_RGB32) {
      for (int x = 0; x < width; ++x) {
        const QRgb p = s[x] & 0x00FFFFFFu;
        o[x] = p == k ? 0u : (p | 0xFF000000u);
      }
    } else if (in == QImage::Format_ARGB32) {
      for (int x = 0; x < width; ++x) {
        const QRgb p = s[x];
        o[x] = (p & 0x00FFFFFFu) == k ? 0u : qAlpha(p) == 255 ? p : qPremultiply(p);
      }
    } else {
      for (int x = 0; x < width; ++x) {
        const QRgb p = s[x];
        const QRgb colour = (qAlpha(p) == 255 ? p : qUnpremultiply(p)) & 0x00FFFFFFu;
        o[x] = colour == k ? 0u : p;
      }
    }
  }
  return out;
}

std::optional<std::string> Skin_Cached_Chromakey::Canonical_Candidate(const std::string& path) {
  // The folder resolved once (skin art shares a few folders), then the file's name.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  auto resolved_Folder = canonical_Folder_Of.find(folder);
  if (resolved_Folder == canonical_Folder_Of.end()) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    resolved_Folder = canonical_Folder_Of.emplace(folder, std::string(resolved)).first;
    std::free(resolved);
  }
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return resolved_Folder->second == "/" ? "/" + name : resolved_Folder->second + "/" + name;
}

bool Skin_Cached_Chromakey::Locate(const std::string& path, std::string* canonical, File_Version* version) {
  canonical->clear();
  if (path.empty()) return false;
  struct stat st {};
  auto known = canonical_Path_Of.find(path);
  if (known != canonical_Path_Of.end()) {
    *canonical = known->second;
    if (::stat(canonical->c_str(), &st) != 0) return false;
  } else {
    // A file that is a link is resolved in full.
    std::optional<std::string> candidate = Canonical_Candidate(path);
    if (!candidate) return false;
    *canonical = std::move(*candidate);
    if (::lstat(canonical->c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
      char* resolved = ::realpath(canonical->c_str(), nullptr);
      if (!resolved) return false;
      *canonical = resolved;
      std::free(resolved);
      if (::stat(canonical->c_str(), &st) != 0) return false;
    }
    canonical_Path_Of.emplace(path, *canonical);
  }
  if (!S_ISREG(st.st_mode)) return false;
  *version = Version_Of(st);
  return true;
}

Skin_Cached_Chromakey::Cached_Art* Skin_Cached_Chromakey::Lookup(const std::string& path, std::optional<std::uint32_t> key) {
  std::string canonical;
  File_Version version;
  if (!Locate(path, &canonical, &version)) {
    if (!canonical.empty()) art_By_Canonical_Path.erase(canonical);
    return nullptr;
  }
  return Held_Or_Decoded(canonical, version, key);
}

Skin_Cached_Chromakey::Cached_Art* Skin_Cached_Chromakey::Held_Or_Decoded(const std::string& canonical,
                                                                          const File_Version& version,
                                                                          std::optional<std::uint32_t> key) {
  auto it = art_By_Canonical_Path.find(canonical);
  const bool held = it != art_By_Canonical_Path.end() && it->second.version == version;
  if (held) {
    if (!it->second.drawable.isNull()) return &it->second;
    if (key)
      if (auto keyed = it->second.keyed.find(*key); keyed != it->second.keyed.end() && !keyed->second.isNull())
        return &it->second;
  }
  std::optional<Decoded_File> prefetched = prefetch ? prefetch->Take(canonical, version) : std::nullopt;
  Decoded_File file = prefetched ? std::move(*prefetched) : Decode_File(canonical, {});
  if (file.drawable.isNull()) {
    if (it != art_By_Canonical_Path.end()) art_By_Canonical_Path.erase(it);
    return nullptr;
  }
  if (held) {
    // Its drawable form was let go while a keyed form stayed held: the keyed forms held are kept.
    it->second.drawable = std::move(file.drawable);
    for (auto& [k, image] : file.keyed) it->second.keyed.try_emplace(k, std::move(image));
    return &it->second;
  }
  const QSize size = file.drawable.size();
  Cached_Art fresh{version, std::move(file.drawable), size, file.three_Components, std::move(file.keyed)};
  if (it != art_By_Canonical_Path.end())
    it->second = std::move(fresh);
  else
    it = art_By_Canonical_Path.emplace(canonical, std::move(fresh)).first;
  return &it->second;
}

void Skin_Cached_Chromakey::Prefetch_Art(const std::vector<Art_Request>& requests) {
  if (!prefetch) prefetch = std::make_unique<Prefetch>();
  // The files to decode, each once, with every key colour asked for, in the order first asked
  // for (the threads decode them in that order). Nothing is looked up on disk here: the threads
  // find each file themselves.
  struct Wanted {
    std::string canonical;
    std::vector<std::uint32_t> keys;
  };
  std::vector<Wanted> wanted;
  std::unordered_map<std::string, std::size_t> wanted_At;
  // Keys asked for files this cache already decodes ahead or holds.
  std::vector<std::pair<std::string, std::uint32_t>> more_Keys;
  for (const Art_Request& r : requests) {
    if (r.path.empty()) continue;
    auto known = canonical_Path_Of.find(r.path);
    std::optional<std::string> canonical;
    if (known != canonical_Path_Of.end()) {
      canonical = known->second;
    } else {
      auto hinted = hinted_Canonical_Of.find(r.path);
      canonical = hinted != hinted_Canonical_Of.end() ? std::optional(hinted->second) : Canonical_Candidate(r.path);
    }
    if (!canonical) continue;
    // A file held in the form asked for is not decoded again; one whose drawable form was let go
    // is, for a request of a form it does not hold.
    auto held = art_By_Canonical_Path.find(*canonical);
    const bool serves = held != art_By_Canonical_Path.end() &&
                        (!held->second.drawable.isNull() || (r.key && held->second.keyed.count(packed(*r.key))));
    if (asked_Ahead.count(*canonical) || serves) {
      if (r.key) more_Keys.emplace_back(*canonical, packed(*r.key));
      continue;
    }
    if (known == canonical_Path_Of.end()) hinted_Canonical_Of.emplace(r.path, *canonical);
    auto [at_Wanted, first] = wanted_At.try_emplace(*canonical, wanted.size());
    if (first) wanted.push_back({*canonical, {}});
    std::vector<std::uint32_t>& keys = wanted[at_Wanted->second].keys;
    if (r.key && std::find(keys.begin(), keys.end(), packed(*r.key)) == keys.end()) keys.push_back(packed(*r.key));
  }
  auto add_Key = [](Decode_Job& job, std::uint32_t k) {
    if (job.state == Decode_Job::State::Queued && std::find(job.keys.begin(), job.keys.end(), k) == job.keys.end())
      job.keys.push_back(k);
  };
  std::vector<std::shared_ptr<Decode_Job>> queued;
  std::unique_lock lock(prefetch->decoders.mu);
  for (const auto& [canonical, k] : more_Keys) {
    auto entry = prefetch->jobs.find(canonical);
    if (entry != prefetch->jobs.end()) add_Key(*entry->second, k);
  }
  for (Wanted& what : wanted) {
    asked_Ahead.insert(what.canonical);
    std::shared_ptr<Decode_Job>& job = prefetch->jobs[what.canonical];
    if (job && job->state == Decode_Job::State::Queued) job->state = Decode_Job::State::Done;
    job = std::make_shared<Decode_Job>();
    job->canonical = std::move(what.canonical);
    job->keys = std::move(what.keys);
    queued.push_back(job);
  }
  lock.unlock();
  prefetch->decoders.Enqueue(std::move(queued));
}

namespace {

// The width and height a PNG file's header gives; nullopt when the file is no PNG (or is cut short).
std::optional<QSize> Png_Header_Size(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  unsigned char h[24];
  std::size_t got = 0;
  while (got < sizeof h) {
    const ssize_t n = ::read(fd, h + got, sizeof h - got);
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  return Skin_Png_Decoder::Header_Size(h, got);
}

}  // namespace

std::optional<Skin_Cached_Chromakey::Located_Art> Skin_Cached_Chromakey::Locate_Art(const std::string& path) {
  if (batch_Depth > 0) {
    auto [at, fresh] = batch_Located.try_emplace(path);
    if (fresh) at->second = Locate_Art_On_Disk(path);
    return at->second;
  }
  return Locate_Art_On_Disk(path);
}

std::optional<Skin_Cached_Chromakey::Located_Art> Skin_Cached_Chromakey::Locate_Art_On_Disk(const std::string& path) {
  // A decoding thread's fresh look at a file that was hinted serves the first locate after the
  // hint (the attach that follows a skin load), without looking on disk again.
  // Before the thread has looked, the file is looked up here and the hint waits for a later locate.
  if (auto hinted = hinted_Canonical_Of.find(path); hinted != hinted_Canonical_Of.end() && prefetch) {
    bool not_Yet = false;
    auto look = prefetch->Look(hinted->second, kFresh_Look, &not_Yet);
    if (!not_Yet) {
      const std::string canonical = std::move(hinted->second);
      hinted_Canonical_Of.erase(hinted);
      if (look) {
        canonical_Path_Of.emplace(path, canonical);
        if (!look->second.isValid() || look->second.isEmpty()) return std::nullopt;
        return Located_Art{path, canonical, look->first, look->second};
      }
    }
  }
  Located_Art a{path, {}, {}, {}};
  if (!Locate(path, &a.canonical, &a.version)) return std::nullopt;
  auto held = art_By_Canonical_Path.find(a.canonical);
  auto known = header_Size_Of.find(a.canonical);
  std::optional<QSize> size;
  if (held != art_By_Canonical_Path.end() && held->second.version == a.version)
    size = held->second.size;
  else if (known != header_Size_Of.end() && known->second.first == a.version)
    size = known->second.second;
  if (!size && prefetch) size = prefetch->Finished_Size(a.canonical, a.version);
  if (!size) {
    size = Png_Header_Size(a.canonical);
    if (!size) size = QImageReader(QString::fromStdString(a.canonical)).size();
    header_Size_Of[a.canonical] = {a.version, *size};
  }
  if (!size->isValid() || size->isEmpty()) return std::nullopt;
  a.size = *size;
  return a;
}

QImage Skin_Cached_Chromakey::Load_Located_Art(const Located_Art& located, std::optional<Key_Color> key) {
  Cached_Art* entry = Held_Or_Decoded(located.canonical, located.version, key ? std::optional(packed(*key)) : std::nullopt);
  if (!entry) return {};
  if (!key) return entry->drawable;
  QImage& keyed = entry->keyed[packed(*key)];
  if (keyed.isNull()) keyed = Key_Art(located.path, entry->drawable, entry->three_Components, *key);
  return keyed;
}

QImage Skin_Cached_Chromakey::Load_Drawable_Art(const std::string& path) {
  Cached_Art* entry = Lookup(path);
  return entry ? entry->drawable : QImage();
}

void Skin_Cached_Chromakey::Release_Cached_Art() {
  Stop_Prefetch();
  art_By_Canonical_Path.clear();
  header_Size_Of.clear();
  asked_Ahead.clear();
  hinted_Canonical_Of.clear();
  canonical_Path_Of.clear();
  canonical_Folder_Of.clear();
}

std::size_t Skin_Cached_Chromakey::Release_Unheld_Art() {
  Stop_Prefetch();
  asked_Ahead.clear();
  hinted_Canonical_Of.clear();
  std::size_t dropped = 0;
  for (auto it = art_By_Canonical_Path.begin(); it != art_By_Canonical_Path.end();) {
    Cached_Art& entry = it->second;
    // A keyed form of art with alpha is the drawable form itself: it counts as the cache's one hold.
    std::vector<std::uint32_t> same;
    for (const auto& [key, image] : entry.keyed)
      if (!image.isNull() && !entry.drawable.isNull() && image.cacheKey() == entry.drawable.cacheKey()) same.push_back(key);
    for (std::uint32_t key : same) entry.keyed[key] = QImage();
    bool unheld = entry.drawable.isNull() || entry.drawable.isDetached();
    for (const auto& [key, image] : entry.keyed)
      if (!image.isNull() && !image.isDetached()) unheld = false;
    if (unheld) {
      it = art_By_Canonical_Path.erase(it);
      ++dropped;
      continue;
    }
    // Held in one form at least: the forms no caller has go.
    if (entry.drawable.isDetached()) entry.drawable = QImage();
    std::erase_if(entry.keyed, [](const auto& form) { return form.second.isNull() || form.second.isDetached(); });
    if (!entry.drawable.isNull())
      for (std::uint32_t key : same) entry.keyed[key] = entry.drawable;
    ++it;
  }
  return dropped;
}

QImage Skin_Cached_Chromakey::Key_Art(const std::string& path, const QImage& art, bool three_Components, Key_Color key) {
  if (art.hasAlphaChannel()) return Drawable_Form(art);
  if (three_Components) return Mask_Key_Colour(art, key);
  Log_Debug(fnd::substitute("strange problem :alpha mask failed to clip using fast code for item %@", path));
  if (art.width() > 65535 || art.height() > 65535) return {};
  return Mask_Key_Colour(art, key);
}

QImage Skin_Cached_Chromakey::Load_Bitmap_From_Path_Converting_Chromakey(const std::string& path, const QImage* r,
                                                                         Key_Color key) {
  Cached_Art* entry = r ? nullptr : Lookup(path, packed(key));
  if (entry)
    if (auto held = entry->keyed.find(packed(key)); held != entry->keyed.end() && !held->second.isNull()) return held->second;
  const QImage rep = r ? *r : entry ? entry->drawable : QImage();
  if (rep.isNull()) {
    Log_Debug(fnd::substitute("Load_Bitmap_From_Path_Converting_Chromakey : note : artwork not loadable using this path : '%@'", path));
    return {};
  }
  if (!entry) return Key_Art(path, rep, isThreeComponentColour(rep), key);
  QImage& keyed = entry->keyed[packed(key)];
  if (keyed.isNull()) keyed = Key_Art(path, rep, entry->three_Components, key);
  return keyed;
}

QImage Skin_Cached_Chromakey::Load_Bitmap_From_Path_Using_Modern_Chromakey(const std::string& path, const QImage* r,
                                                                          Key_Color key) {
  Cached_Art* entry = r ? nullptr : Lookup(path);
  const QImage image = r ? *r : entry ? entry->drawable : QImage();
  if (image.isNull()) return {};
  if (image.hasAlphaChannel()) return Drawable_Form(image);
  if (!(entry ? entry->three_Components : isThreeComponentColour(image))) return {};
  return Mask_Key_Colour(image, key);
}

}  // namespace skin
