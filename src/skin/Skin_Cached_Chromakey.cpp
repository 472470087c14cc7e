#include "skin/Skin_Cached_Chromakey.h"

#include <sys/stat.h>

#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "foundation/Strings.h"
#include "foundation/Thread.h"
#include "skin/Skin_Log.h"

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

Decoded_File Decode_File(const std::string& path, const std::vector<std::uint32_t>& keys) {
  Decoded_File f;
  QImage decoded = QImageReader(QString::fromStdString(path)).read();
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

// Decoding threads of one cache: at most this many, and one core is left to the loading thread.
std::size_t Prefetch_Worker_Limit() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 6);
}

}  // namespace

// The decodes Prefetch_Art started: a queue the workers drain, and every job by canonical path
// until the loading thread collects it. The loading thread starts at most one worker per prefetch;
// workers start the others (up to the limit, no more than there is work for), so thread starts cost
// the loading thread little. Workers wait a second for more work, then end.
struct Skin_Cached_Chromakey::Prefetch {
  struct Job {
    std::string canonical;
    File_Version version;
    std::vector<std::uint32_t> keys;
    enum class State { Queued, Running, Done } state = State::Queued;
    Decoded_File result;
  };
  std::mutex mu;
  std::condition_variable finished, work_Ready;
  std::deque<std::shared_ptr<Job>> queue;
  std::unordered_map<std::string, std::shared_ptr<Job>> jobs;
  std::vector<std::shared_ptr<fnd::Thread>> workers;
  std::size_t alive = 0, idle = 0;
  bool stopping = false, more_Workers_Wanted = false;
  const std::size_t limit = Prefetch_Worker_Limit();

  // With `mu` held.
  void Start_Worker() {
    auto worker = fnd::Thread::create([this] { Work(); }, "skin art");
    if (!worker || !worker->start()) return;
    ++alive;
    workers.push_back(std::move(worker));
  }

  // With `mu` held, after jobs were queued.
  void Wake_Workers() {
    if (stopping) return;
    for (auto w = workers.begin(); w != workers.end();)
      if ((*w)->isFinished()) {
        (*w)->join();
        w = workers.erase(w);
      } else {
        ++w;
      }
    const std::size_t wanted = std::min(limit, queue.size());
    // A worker that waits for work starts the others; when every worker is busy the loading
    // thread starts one for that.
    if (alive == 0 || (idle == 0 && alive < wanted)) Start_Worker();
    if (alive < wanted) more_Workers_Wanted = true;
    work_Ready.notify_all();
  }

  void Work() {
    std::unique_lock lock(mu);
    for (;;) {
      if (stopping) break;
      if (more_Workers_Wanted) {
        more_Workers_Wanted = false;
        while (!stopping && alive < std::min(limit, queue.size() + 1)) Start_Worker();
      }
      while (!queue.empty() && queue.front()->state != Job::State::Queued) queue.pop_front();
      if (queue.empty()) {
        ++idle;
        const bool woken = work_Ready.wait_for(lock, std::chrono::seconds(1),
                                               [&] { return stopping || more_Workers_Wanted || !queue.empty(); });
        --idle;
        if (woken) continue;
        break;
      }
      std::shared_ptr<Job> job = queue.front();
      queue.pop_front();
      job->state = Job::State::Running;
      lock.unlock();
      Decoded_File result = Decode_File(job->canonical, job->keys);
      lock.lock();
      job->result = std::move(result);
      job->state = Job::State::Done;
      finished.notify_all();
    }
    --alive;
  }

  // The prefetched decode of `canonical` at `version`, waiting for a worker that is on it and
  // decoding here what no worker has started; nullopt when none was asked for (or the file has
  // changed since).
  std::optional<Decoded_File> Take(const std::string& canonical, const File_Version& version) {
    std::unique_lock lock(mu);
    auto it = jobs.find(canonical);
    if (it == jobs.end()) return std::nullopt;
    std::shared_ptr<Job> job = it->second;
    jobs.erase(it);
    if (job->state == Job::State::Queued) {
      job->state = Job::State::Running;  // the workers pass it by
      lock.unlock();
      if (!(job->version == version)) return std::nullopt;
      return Decode_File(job->canonical, job->keys);
    }
    if (!(job->version == version)) return std::nullopt;
    finished.wait(lock, [&] { return job->state == Job::State::Done; });
    return std::move(job->result);
  }

  // Drops what was not started and waits for every worker to end; prefetching can start again.
  void Stop() {
    std::vector<std::shared_ptr<fnd::Thread>> ending;
    {
      std::lock_guard lock(mu);
      stopping = true;
      for (auto& job : queue) job->state = Job::State::Done;
      queue.clear();
      ending.swap(workers);  // no worker starts another once stopping is set
    }
    work_Ready.notify_all();
    for (auto& w : ending) w->join();
    std::lock_guard lock(mu);
    jobs.clear();
    stopping = false;
    more_Workers_Wanted = false;
  }
};

Skin_Cached_Chromakey::Skin_Cached_Chromakey() = default;

Skin_Cached_Chromakey::~Skin_Cached_Chromakey() { Stop_Prefetch(); }

void Skin_Cached_Chromakey::Stop_Prefetch() {
  if (prefetch) prefetch->Stop();
}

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

bool Skin_Cached_Chromakey::Locate(const std::string& path, std::string* canonical, File_Version* version) {
  canonical->clear();
  if (path.empty()) return false;
  struct stat st {};
  auto known = canonical_Path_Of.find(path);
  if (known != canonical_Path_Of.end()) {
    *canonical = known->second;
    if (::stat(canonical->c_str(), &st) != 0) return false;
  } else {
    // The folder resolved once (skin art shares a few folders), then the file itself; a file that
    // is a link is resolved in full.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    auto resolved_Folder = canonical_Folder_Of.find(folder);
    if (resolved_Folder == canonical_Folder_Of.end()) {
      char* resolved = ::realpath(folder.c_str(), nullptr);
      if (!resolved) return false;
      resolved_Folder = canonical_Folder_Of.emplace(folder, std::string(resolved)).first;
      std::free(resolved);
    }
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    *canonical = resolved_Folder->second == "/" ? "/" + name : resolved_Folder->second + "/" + name;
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
  *version = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_size),
              std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

Skin_Cached_Chromakey::Cached_Art* Skin_Cached_Chromakey::Lookup(const std::string& path) {
  std::string canonical;
  File_Version version;
  const bool found = Locate(path, &canonical, &version);
  auto it = canonical.empty() ? art_By_Canonical_Path.end() : art_By_Canonical_Path.find(canonical);
  if (!found) {
    if (it != art_By_Canonical_Path.end()) art_By_Canonical_Path.erase(it);
    return nullptr;
  }
  if (it != art_By_Canonical_Path.end() && it->second.version == version) return &it->second;
  std::optional<Decoded_File> prefetched = prefetch ? prefetch->Take(canonical, version) : std::nullopt;
  Decoded_File file = prefetched ? std::move(*prefetched) : Decode_File(canonical, {});
  if (file.drawable.isNull()) {
    if (it != art_By_Canonical_Path.end()) art_By_Canonical_Path.erase(it);
    return nullptr;
  }
  Cached_Art fresh{version, std::move(file.drawable), file.three_Components, std::move(file.keyed)};
  if (it != art_By_Canonical_Path.end())
    it->second = std::move(fresh);
  else
    it = art_By_Canonical_Path.emplace(canonical, std::move(fresh)).first;
  return &it->second;
}

void Skin_Cached_Chromakey::Prefetch_Art(const std::vector<Art_Request>& requests) {
  if (!prefetch) prefetch = std::make_unique<Prefetch>();
  // The files to decode, each once, with every key colour asked for.
  std::map<std::string, std::pair<File_Version, std::vector<std::uint32_t>>> wanted;
  // Items share art files: each path is looked up on disk once per call.
  std::unordered_map<std::string, std::optional<std::pair<std::string, File_Version>>> located;
  for (const Art_Request& r : requests) {
    auto [at, fresh] = located.try_emplace(r.path);
    if (fresh) {
      std::string found_Canonical;
      File_Version found_Version;
      if (Locate(r.path, &found_Canonical, &found_Version)) at->second.emplace(std::move(found_Canonical), found_Version);
    }
    if (!at->second) continue;
    const std::string& canonical = at->second->first;
    const File_Version& version = at->second->second;
    auto held = art_By_Canonical_Path.find(canonical);
    if (held != art_By_Canonical_Path.end() && held->second.version == version) continue;
    auto& entry = wanted[canonical];
    entry.first = version;
    if (r.key && std::find(entry.second.begin(), entry.second.end(), packed(*r.key)) == entry.second.end())
      entry.second.push_back(packed(*r.key));
  }
  std::lock_guard lock(prefetch->mu);
  for (auto& [canonical, what] : wanted) {
    auto& job = prefetch->jobs[canonical];
    if (job && job->version == what.first) {
      if (job->state == Prefetch::Job::State::Queued)
        for (std::uint32_t k : what.second)
          if (std::find(job->keys.begin(), job->keys.end(), k) == job->keys.end()) job->keys.push_back(k);
      continue;
    }
    if (job && job->state == Prefetch::Job::State::Queued) job->state = Prefetch::Job::State::Done;
    job = std::make_shared<Prefetch::Job>();
    job->canonical = canonical;
    job->version = what.first;
    job->keys = what.second;
    prefetch->queue.push_back(job);
  }
  if (!wanted.empty()) prefetch->Wake_Workers();
}

QImage Skin_Cached_Chromakey::Load_Drawable_Art(const std::string& path) {
  Cached_Art* entry = Lookup(path);
  return entry ? entry->drawable : QImage();
}

void Skin_Cached_Chromakey::Release_Cached_Art() {
  Stop_Prefetch();
  art_By_Canonical_Path.clear();
  canonical_Path_Of.clear();
  canonical_Folder_Of.clear();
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
  Cached_Art* entry = r ? nullptr : Lookup(path);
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
