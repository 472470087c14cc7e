// The default skin's first frame: reading the description, building the item tree, loading the
// art and painting the window off screen, side by side with painting the same frame from images
// decoded beforehand (the lower bound: only the drawing). Goal: the first frame within 2× of the
// lower bound and under 50 ms. The first frame ends when it is painted; dropping the view and the
// loader again (which a running program does only at a skin change or when it quits) is timed on
// its own. Prints both times and their ratio after the benchmark runs, and where the first frame's
// time goes (descriptions and trees, art, paint) and what the teardown takes. The lower bound
// draws each item atop, as Qt's painter does it; the view blends over where the window is opaque,
// and the same draws made that way are timed and printed too.
//
// Those are warm figures: a process that has loaded the skin before. What a user meets is the
// first frame of a fresh process, so the program also starts itself again in pairs, interleaved:
// once drawing its first frame (--fresh=first) and once painting the same frame from images
// decoded beforehand and handed over as raw pixels (--fresh=lower <file>), read in before its
// clock starts. Each child times from its application object being made to the frame being
// painted; the fresh ratio is the median of the pairs' ratios (goal: within 2x).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <memory>
#include <vector>

#include "app_services/XML_Scan.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Bundle.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Resources.h"
#include "skin/Skin_Scaled_Art_Cache.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Skinnable_Window_View.h"
#include "support/TempFolder.h"

namespace {

struct Bench_Controller : app::Controller_Services_Defaults, app::Controller_Skin_Services_Defaults {
  skin::Interface_Skin_Loading* loader = nullptr;
  skin::Main_Window_Skin_Slots* Get_Main_Window_Ref() override { return loader ? loader->Get_Main_Window_Ref() : nullptr; }
  skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() override { return loader; }
};

Bench_Controller& Controller() {
  static Bench_Controller c;
  return c;
}

void Set_Up_Once() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "bench_skin_first_frame";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  const char* dir = std::getenv("AIRDECK_BUNDLE_DIR");
  fnd::Bundle::setMainBundlePath(dir ? dir : AIRDECK_BUNDLE_DIR_DEFAULT);
  app::Set_Tarvel_CM_App_Delegate(&Controller());
}

// What a first frame leaves behind until it is dropped.
struct Frame {
  std::unique_ptr<skin::Interface_Skin_Loading> loader;
  std::unique_ptr<skin::Skinnable_Window_View> view;
  void Drop() {
    view.reset();
    Controller().loader = nullptr;
    loader.reset();
  }
};

// One whole first frame, painted into `canvas`; false when the skin did not load.
bool First_Frame(QImage& canvas, Frame& frame) {
  frame.loader = skin::Interface_Skin_Loading::Create();
  Controller().loader = frame.loader.get();
  if (!frame.loader->Load_All_Supported_Skin_Panels_From_XML()) return false;
  frame.view = std::make_unique<skin::Skinnable_Window_View>();
  frame.view->resize(canvas.size());
  frame.view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
  QPainter p(&canvas);
  frame.view->Paint_Into(p, frame.view->Bounds());
  p.end();
  return true;
}

// The same frame as a list of draws from decoded images.
struct Draw {
  QImage art;
  QRectF target, source;
};
struct Pre_Decoded {
  QImage backdrop;
  std::vector<Draw> draws;
};

Pre_Decoded Decode_Frame() {
  Pre_Decoded f;
  auto loader = skin::Interface_Skin_Loading::Create();
  Controller().loader = loader.get();
  loader->Load_All_Supported_Skin_Panels_From_XML();
  skin::Skinnable_Window_View view;
  view.resize(442, 290);
  view.Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
  skin::Skin_Window_Multimode* tree = loader->Get_Main_Window_Ref()->Current();
  f.backdrop = tree->Get_Window_Backdrop_Art_Image();
  for (std::uint32_t level = 0; level <= 5; ++level)
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& item : tree->Get_Window_Hit_Region_Items()) {
        auto* b = dynamic_cast<skin::Bitmap_Skin_Object*>(item.get());
        if (!b || std::min<std::uint32_t>(b->Get_Draw_Z_Order(), 5) != level || b->Has_Mouse_Press_Interaction() != (pass == 1))
          continue;
        if (b->Get_Item_Image().isNull() || !view.Is_Visible_Image_In_Panel(*b)) continue;
        bool clipped = false, not_Loaded = false;
        const skin::Skin_Rect s = b->Get_Current_Source_Sub_Image_Source_Rect(&clipped, &not_Loaded);
        const skin::Skin_Rect r = b->Get_Resized_Location_Rect(nullptr);
        const QImage& art = b->Get_Item_Image();
        f.draws.push_back({art, view.To_Widget_Rect(r), QRectF(s.x, art.height() - s.y - s.height, s.width, s.height)});
      }
  Controller().loader = nullptr;
  return f;
}

// The lower bound draws every item atop through Qt's painter, as the frame was first drawn. The
// view blends over where the window beneath an item is opaque (the same pixels, many times
// faster): with `as_The_View`, the same draws are made that way, which the benchmark prints beside
// the lower bound for what the drawing itself costs the view.
void Paint_Pre_Decoded(const Pre_Decoded& f, QImage& canvas, bool as_The_View = false) {
  QPainter p(&canvas);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(canvas.rect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(QRectF(canvas.rect()), f.backdrop);
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  for (const Draw& d : f.draws) {
    if (as_The_View)
      skin::Paint_Atop_Destination(p, d.target, [&] { p.drawImage(d.target, d.art, d.source); });
    else
      p.drawImage(d.target, d.art, d.source);
  }
}

void BM_FirstFrame(benchmark::State& state) {
  Set_Up_Once();
  QImage canvas(442, 290, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    Frame frame;
    if (!First_Frame(canvas, frame)) state.SkipWithError("the default skin did not load (is the bundle built?)");
    state.PauseTiming();
    frame.Drop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

void BM_FirstFrame_PreDecoded(benchmark::State& state) {
  Set_Up_Once();
  const Pre_Decoded f = Decode_Frame();
  QImage canvas(442, 290, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) Paint_Pre_Decoded(f, canvas);
  state.counters["draws"] = double(f.draws.size());
}
BENCHMARK(BM_FirstFrame_PreDecoded)->Unit(benchmark::kMillisecond);

// Median of `n` timed runs of `fn`, in milliseconds.
template <class F>
double Median_Ms(int n, F fn) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) {
    QElapsedTimer timer;
    timer.start();
    fn();
    t.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

double Median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t.empty() ? 0 : t[t.size() / 2];
}

// Where a first frame's time goes: loading both descriptions and building the trees, attaching
// the visible items (sizing their art), the paint itself (which draws the art, decoded meanwhile),
// and apart from it dropping the view and the loader again; each the median of `n` whole first
// frames. Also one parse of the full-size
// description on its own, the part of the load that no art cache can save.
struct Split {
  double load = 0, attach = 0, paint = 0, teardown = 0, parse = 0;
};

Split Measure_Split(int n, QImage& canvas) {
  std::vector<double> load, attach, paint, teardown, parse;
  for (int i = 0; i < n; ++i) {
    QElapsedTimer t;
    t.start();
    auto loader = skin::Interface_Skin_Loading::Create();
    Controller().loader = loader.get();
    loader->Load_All_Supported_Skin_Panels_From_XML();
    load.push_back(t.nsecsElapsed() / 1e6);
    {
      skin::Skinnable_Window_View view;
      view.resize(canvas.size());
      t.restart();
      view.Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
      attach.push_back(t.nsecsElapsed() / 1e6);
      t.restart();
      QPainter p(&canvas);
      view.Paint_Into(p, view.Bounds());
      p.end();
      paint.push_back(t.nsecsElapsed() / 1e6);
      t.restart();
    }
    Controller().loader = nullptr;
    loader.reset();
    teardown.push_back(t.nsecsElapsed() / 1e6);
  }
  const auto path = skin::Resolve_Skin_Resource(skin::Skin_Large_Folder(0), "config.xml");
  const auto data = path ? skin::Read_Skin_File(*path) : std::nullopt;
  if (data)
    for (int i = 0; i < n; ++i) {
      QElapsedTimer t;
      t.start();
      auto tree = app::XML_Scan::tree_With_Data(*data);
      parse.push_back(t.nsecsElapsed() / 1e6);
    }
  return {Median(load), Median(attach), Median(paint), Median(teardown), Median(parse)};
}

// The pre-decoded frame as raw pixels in a file, for a fresh process to paint.
void Write_Image(std::ofstream& out, const QImage& image) {
  const int32_t header[4] = {image.width(), image.height(), int32_t(image.format()), int32_t(image.bytesPerLine())};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

QImage Read_Image(std::ifstream& in) {
  int32_t header[4] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  QImage image(header[0], header[1], QImage::Format(header[2]));
  if (image.isNull() || image.bytesPerLine() != header[3]) return {};
  in.read(reinterpret_cast<char*>(image.bits()), image.sizeInBytes());
  return image;
}

void Write_Rect(std::ofstream& out, const QRectF& r) {
  const double v[4] = {r.x(), r.y(), r.width(), r.height()};
  out.write(reinterpret_cast<const char*>(v), sizeof v);
}

QRectF Read_Rect(std::ifstream& in) {
  double v[4] = {};
  in.read(reinterpret_cast<char*>(v), sizeof v);
  return QRectF(v[0], v[1], v[2], v[3]);
}

bool Save_Pre_Decoded(const Pre_Decoded& f, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  Write_Image(out, f.backdrop);
  const uint32_t count = uint32_t(f.draws.size());
  out.write(reinterpret_cast<const char*>(&count), sizeof count);
  for (const Draw& d : f.draws) {
    Write_Image(out, d.art);
    Write_Rect(out, d.target);
    Write_Rect(out, d.source);
  }
  return bool(out);
}

Pre_Decoded Load_Pre_Decoded(const std::string& path) {
  Pre_Decoded f;
  std::ifstream in(path, std::ios::binary);
  f.backdrop = Read_Image(in);
  uint32_t count = 0;
  in.read(reinterpret_cast<char*>(&count), sizeof count);
  for (uint32_t i = 0; i < count && in; ++i) {
    Draw d;
    d.art = Read_Image(in);
    d.target = Read_Rect(in);
    d.source = Read_Rect(in);
    f.draws.push_back(std::move(d));
  }
  return f;
}

// A fresh child: prints the milliseconds from its application object to the painted frame (for
// the lower bound, the decoded images are read in before the clock starts: only the drawing).
int Fresh_Child(const std::string& mode, const char* file) {
  QElapsedTimer timer;
  Set_Up_Once();
  Pre_Decoded f;
  if (mode != "first") {
    f = Load_Pre_Decoded(file ? file : "");
    if (f.backdrop.isNull()) return 1;
  }
  timer.start();
  QImage canvas(442, 290, QImage::Format_ARGB32_Premultiplied);
  // The frame is what is measured, up to its paint: the time is taken while the frame still
  // stands, and the child leaves without tearing anything down.
  Frame frame;
  if (mode == "first") {
    if (!First_Frame(canvas, frame)) return 1;
  } else {
    Paint_Pre_Decoded(f, canvas);
  }
  std::printf("%.4f\n", timer.nsecsElapsed() / 1e6);
  std::fflush(stdout);
  std::_Exit(0);
}

// Runs this program again as a fresh child; its time in milliseconds, or a negative number.
double Run_Fresh(const std::string& arguments) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = 0;
  const std::string command = "'" + std::string(self) + "' " + arguments;
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) return -1;
  double ms = -1;
  if (std::fscanf(child, "%lf", &ms) != 1) ms = -1;
  return ::pclose(child) == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strncmp(argv[1], "--fresh=", 8) == 0)
    return Fresh_Child(argv[1] + 8, argc >= 3 ? argv[2] : nullptr);
  // The benchmark library's options first: --help ends the program there, which would leave the
  // folder below behind.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Qt's runtime folder for this run and its fresh children: outside a desktop session Qt makes
  // the machine's /tmp/runtime-<user> and leaves it there.
  std::unique_ptr<testsupport::TempFolder> runtime;
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    runtime = std::make_unique<testsupport::TempFolder>("airdeck-bench-runtime");
    ::setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
  }
  benchmark::RunSpecifiedBenchmarks();
  Set_Up_Once();
  QImage canvas(442, 290, QImage::Format_ARGB32_Premultiplied);
  // First frames and lower-bound paints in turns, so that both meet the same load on the machine;
  // the ratio is the median of the pairs' ratios.
  const Pre_Decoded f = Decode_Frame();
  std::vector<double> firsts, lowers, ratios;
  for (int i = 0; i < 31; ++i) {
    Frame frame;
    QElapsedTimer timer;
    timer.start();
    First_Frame(canvas, frame);
    const double first = timer.nsecsElapsed() / 1e6;
    frame.Drop();
    timer.restart();
    Paint_Pre_Decoded(f, canvas);
    const double lower = timer.nsecsElapsed() / 1e6;
    firsts.push_back(first);
    lowers.push_back(lower);
    if (lower > 0) ratios.push_back(first / lower);
  }
  const double create = Median_Ms(15, [&] { auto l = skin::Interface_Skin_Loading::Create(); });
  const double load = Median_Ms(15, [&] {
    auto l = skin::Interface_Skin_Loading::Create();
    Controller().loader = l.get();
    l->Load_All_Supported_Skin_Panels_From_XML();
    Controller().loader = nullptr;
  });
  const Split split = Measure_Split(15, canvas);
  const double as_The_View = Median_Ms(31, [&] { Paint_Pre_Decoded(f, canvas, true); });
  std::printf("loader %.2f ms, loader and tree %.2f ms\n", create, load);
  std::printf(
      "split: descriptions and trees %.2f ms (one parse of config.xml %.2f ms), art attach %.2f ms, paint %.2f ms; "
      "teardown afterwards %.2f ms\n",
      split.load, split.parse, split.attach, split.paint, split.teardown);
  std::printf("warm: first frame %.2f ms (goal: under 50 ms), pre-decoded lower bound %.2f ms, ratio %.2f (goal: within 2x)\n",
              Median(firsts), Median(lowers), Median(ratios));
  std::printf("the lower bound's draws as the view makes them (over where the window is opaque): %.2f ms\n", as_The_View);
  // Fresh processes, in pairs.
  char folder[] = "/tmp/airdeck-first-frame-XXXXXX";
  if (::mkdtemp(folder)) {
    const std::string dump = std::string(folder) + "/frame.raw";
    if (Save_Pre_Decoded(f, dump)) {
      std::vector<double> freshFirsts, freshLowers, freshRatios;
      for (int i = 0; i < 15; ++i) {
        const double first = Run_Fresh("--fresh=first");
        const double lower = Run_Fresh("--fresh=lower '" + dump + "'");
        if (first < 0 || lower <= 0) {
          std::printf("a fresh child failed\n");
          break;
        }
        freshFirsts.push_back(first);
        freshLowers.push_back(lower);
        freshRatios.push_back(first / lower);
      }
      std::printf("fresh: first frame %.2f ms, pre-decoded lower bound %.2f ms, ratio %.2f (goal: within 2x)\n",
                  Median(freshFirsts), Median(freshLowers), Median(freshRatios));
    }
    std::filesystem::remove_all(folder);
  }
  benchmark::Shutdown();
  return 0;
}
