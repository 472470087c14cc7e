#pragma once
// Skin_Cached_Chromakey: loads skin art, makes its key colour transparent and keeps what it decoded
// for the rest of the skin load. Art without an alpha channel marks its transparent pixels with a
// key colour (pure green 0, 255, 0 unless an item names its own); every pixel of exactly that colour
// becomes fully transparent. Art that has an alpha channel keeps its pixels as they are.
//
// The cache: one instance per skin load, owned by the loader and dropped with it (a skin change
// makes a new loader, so memory does not grow across skin changes; Release_Cached_Art drops
// everything earlier, Release_Unheld_Art what no caller holds any more). Each art file is decoded
// once per version on disk (its canonical path, size, modification time and inode: a file rewritten
// since it was decoded is decoded again) and each key colour is applied to it once; callers get
// implicitly shared QImages, never pixel copies, and may keep them after the cache is gone. Art is
// handed out in the form the raster painter draws fastest: Format_ARGB32_Premultiplied for art with
// transparency (keyed art included), Format_RGB32 for opaque art. Its calls belong to the thread
// that loads and draws the skin; only the finding, reading and decoding that Prefetch_Art starts
// runs on the process's art decoding threads (shared by every cache and kept a moment after their
// work, so that the next skin load finds them); a cache waits for its own decodes in progress when
// it is released or destroyed.

#include <QImage>
#include <QSize>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace skin {

class Skin_Cached_Chromakey {
 public:
  struct Key_Color {
    std::uint8_t red = 0, green = 255, blue = 0;
  };
  // Art an item is about to load: its file and, for keyed art, its key colour.
  struct Art_Request {
    std::string path;
    std::optional<Key_Color> key;
  };

  Skin_Cached_Chromakey();
  ~Skin_Cached_Chromakey();
  Skin_Cached_Chromakey(const Skin_Cached_Chromakey&) = delete;
  Skin_Cached_Chromakey& operator=(const Skin_Cached_Chromakey&) = delete;

  // The entry point: `optional_Image_Representation` is the already decoded art (nullptr: the art
  // at `path`, through the cache). A null image when the art cannot be read. Keyed art and art with
  // alpha come premultiplied; the given representation itself is never cached.
  QImage Load_Bitmap_From_Path_Converting_Chromakey(const std::string& path, const QImage* optional_Image_Representation,
                                                    Key_Color chromakey_Color);
  QImage Load_Bitmap_From_Path_Converting_Chromakey(const std::string& path, Key_Color chromakey_Color) {
    return Load_Bitmap_From_Path_Converting_Chromakey(path, nullptr, chromakey_Color);
  }
  // The masking path for art of three colour components: the key colour masked, other art
  // unchanged; a null image for art it cannot mask (grayscale, unreadable).
  QImage Load_Bitmap_From_Path_Using_Modern_Chromakey(const std::string& path, const QImage* optional_Image_Representation,
                                                      Key_Color chromakey_Color);

  // The art at `path` without keying, in the painter's format, through the cache; null when it
  // cannot be read.
  QImage Load_Drawable_Art(const std::string& path);

  // Which version of a file of art is on disk, as Locate_Art found it.
  struct File_Version {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_Ns = 0;
    bool operator==(const File_Version&) const = default;
  };
  // A file of art found on disk, sized but not decoded: the path asked for, its canonical path and
  // version, and its pixel size.
  struct Located_Art {
    std::string path, canonical;
    File_Version version;
    QSize size;
  };
  // Finds and sizes the art at `path` without waiting for its decoding: the size comes from the
  // art held or a finished decode started ahead, else from the file's header (a PNG's header is
  // read directly, once per version). The first locate of a file Prefetch_Art hinted takes what
  // the decoding thread found when it read the file (its version and size) if the thread has read
  // it within the last second, without looking on disk again; a file the thread has not reached
  // yet, a link, or a later locate is looked up on disk. nullopt when the file cannot be found, its
  // header cannot be read or its decode has failed. The art itself may still turn out unreadable
  // when it is loaded.
  std::optional<Located_Art> Locate_Art(const std::string& path);
  // While a Located_Batch of a cache lives, its Locate_Art answers a path located during the batch
  // again without looking on disk: items attached together see one version of each file. Batches
  // nest; the last one to end forgets what was located.
  class Located_Batch {
   public:
    explicit Located_Batch(Skin_Cached_Chromakey* cache) : cache(cache) {
      if (cache) ++cache->batch_Depth;
    }
    ~Located_Batch() {
      if (cache && --cache->batch_Depth == 0) cache->batch_Located.clear();
    }
    Located_Batch(const Located_Batch&) = delete;
    Located_Batch& operator=(const Located_Batch&) = delete;

   private:
    Skin_Cached_Chromakey* cache;
  };
  // The art `located` found (keyed with `key` when given), as Load_Drawable_Art and
  // Load_Bitmap_From_Path_Converting_Chromakey give it: that version when it is held or was decoded
  // ahead (nothing is looked up on disk again), else the file as it is now. Null when unreadable.
  QImage Load_Located_Art(const Located_Art& located, std::optional<Key_Color> key);

  // Starts decoding the requested art that is not held yet (with its keyed forms) on worker
  // threads and returns at once, without looking on disk itself (beyond resolving each folder
  // once): the workers find and read the files. A later load of one of these files takes the
  // decoded art, waiting for it when it is still being decoded, or decodes it itself when no worker
  // has started on it or the file has changed since. Files that cannot be found are skipped; they
  // report their problem when they are loaded.
  void Prefetch_Art(const std::vector<Art_Request>& requests);
  // Has the process's art decoding threads start, when they are not running, and wait for work
  // (they end a second after their last work): called as a skin load begins, so that they are up
  // by the time its description names the art; returns at once.
  static void Start_Decoding_Threads();

  // Drops every cached image (images already handed out stay valid); waits for decoding in
  // progress and drops what was not started.
  void Release_Cached_Art();
  // Drops the cached art that only the cache holds: each file none of whose images (drawable or
  // keyed) a caller still has, such as art decoded ahead for items that never drew it or art every
  // item has let go of, and of a file a caller still holds in one form, the forms no caller has
  // (the drawable form of art whose items draw it keyed). Ends the decoding started ahead first
  // (what was decoded ahead and not taken goes too). A later load makes a form that was dropped
  // again: a keyed form from the drawable one, a drawable form by decoding the file again. Returns
  // how many files were dropped.
  std::size_t Release_Unheld_Art();
  // Art files currently held (each in its drawable form and its keyed forms).
  std::size_t Cached_Art_File_Count() const { return art_By_Canonical_Path.size(); }

  // One pass over `art`: every pixel whose colour is exactly `key` (whatever its alpha) becomes
  // fully transparent, every other pixel keeps its colour and alpha. The result is
  // Format_ARGB32_Premultiplied; a null image for a null `art`.
  static QImage Mask_Key_Colour(const QImage& art, Key_Color key);
  // `art` in the painter's format: premultiplied when it has an alpha channel, else RGB32 (shared,
  // not copied, when it already is).
  static QImage Drawable_Form(const QImage& art);

 private:
  struct Cached_Art {
    File_Version version;
    QImage drawable;              // Drawable_Form of the decoded file; null once let go while a keyed form is held
    QSize size;                   // the decoded file's
    bool three_Components = false;  // the decoded file was in colour (not gray, not a mask)
    std::map<std::uint32_t, QImage> keyed;  // by 0xRRGGBB of the key colour
  };
  QImage Key_Art(const std::string& path, const QImage& art, bool three_Components, Key_Color key);
  struct Prefetch;
  // The canonical path and version of the file at `path`; false when it cannot be found.
  bool Locate(const std::string& path, std::string* canonical, File_Version* version);
  // The entry of the current version of the file at `path`, decoding it when needed; nullptr when
  // the file cannot be found or decoded. The entry holds the drawable form, or the keyed form of
  // `key` when one is given (decoding again only when it holds neither).
  Cached_Art* Lookup(const std::string& path, std::optional<std::uint32_t> key = std::nullopt);
  std::optional<Located_Art> Locate_Art_On_Disk(const std::string& path);
  // The canonical path a file at `path` has unless it is a link itself: its folder resolved (once
  // per folder) and its name; nullopt when the folder cannot be resolved or the name is no name.
  std::optional<std::string> Canonical_Candidate(const std::string& path);
  // How long a decoding thread's look at a hinted file serves Locate_Art.
  static constexpr std::chrono::milliseconds kFresh_Look{1000};
  // The entry of `canonical` at `version`: held, decoded ahead, or decoded now; nullptr when it
  // cannot be decoded.
  Cached_Art* Held_Or_Decoded(const std::string& canonical, const File_Version& version,
                              std::optional<std::uint32_t> key = std::nullopt);
  void Stop_Prefetch();

  std::unordered_map<std::string, std::string> canonical_Path_Of, canonical_Folder_Of;
  std::unordered_map<std::string, Cached_Art> art_By_Canonical_Path;
  std::unordered_map<std::string, std::pair<File_Version, QSize>> header_Size_Of;  // by canonical path
  std::unordered_set<std::string> asked_Ahead;  // canonical paths Prefetch_Art has queued
  // Paths Prefetch_Art queued without looking on disk, with their canonical candidates, until
  // Locate_Art first asks for them.
  std::unordered_map<std::string, std::string> hinted_Canonical_Of;
  int batch_Depth = 0;
  std::unordered_map<std::string, std::optional<Located_Art>> batch_Located;  // by the path asked for
  std::unique_ptr<Prefetch> prefetch;
};

}  // namespace skin
