// Interface_Skin_Loading: creation, the skin folders and the load of both window sizes.
#include "skin/Interface_Skin_Loading.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <atomic>
#include <system_error>

#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "settings_and_logs/NQLSettings.h"
#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Resources.h"
#include "skin/Skin_Value_Conversions.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Skin_Xml_Text.h"

namespace skin {

// Turns the chosen skin's number into folders and loads two descriptions from them, one for each
// window size, into the two slots of the window record. Load_All_Supported_Skin_Panels_From_XML
// empties the art cache, runs both loads and then drops the parsed description that they share.
// Each load resolves, reads, parses and checks its file before it touches its slot, then builds
// the tree step by step and reports at most one problem to the user. A load answers true when the
// program may go on, which is also the answer after a problem the user accepted. Mode 0 is the
// window shown first, so the two sizes swap slots when the skin starts in miniview.
Skin_Window_Multimode* Main_Window_Skin_Slots::Current() const { return For_Mode(current_Mode_Size, current_Skin_Theme); }

// Theme 0 is the one index the slot arrays have, so another theme answers nullptr before an array
// is touched. A mode other than 1 falls to the full-size slot.
Skin_Window_Multimode* Main_Window_Skin_Slots::For_Mode(std::uint32_t mode, std::uint32_t theme) const {
  if (theme != 0) return nullptr;
  return mode == 1 ? skin_Minibar[0].get() : skin_Fullsize[0].get();
}

// Skin 3 gives "Defaults_Encrypted/Skins/Velm3/MultiMode/"; zero and negative numbers mean the
// default skin. The trailing slash matters, because the backdrop path is made by appending a file
// name directly.
std::string Skin_Large_Folder(std::int64_t skin) {
  if (skin <= 0) return "Defaults_Encrypted/Skins/Default/MultiMode/";
  return "Defaults_Encrypted/Skins/Velm" + std::to_string(skin) + "/MultiMode/";
}

// The default skin answers the same folder as Skin_Large_Folder, so both of its window sizes read
// one "config.xml". Numbered skins have a separate "MultiModeMini" folder.
std::string Skin_Mini_Folder(std::int64_t skin) {
  if (skin <= 0) return "Defaults_Encrypted/Skins/Default/MultiMode/";
  return "Defaults_Encrypted/Skins/Velm" + std::to_string(skin) + "/MultiModeMini/";
}

std::string Skin_Picker_File(std::int64_t skin) {
  if (skin <= 0) return std::string("Defaults_Encrypted/Skins/") + "Default/skin.xml";
  return std::string("Defaults_Encrypted/Skins/") + "Velm" + std::to_string(skin) + "/skin.xml";
}

// Skin numbers must run without a gap: with picker files for 0, 1, 2 and 4 the loop stops at 3 and
// answers 3, so skin 4 is not counted. A directory of that name counts as missing. The lower bound
// of 1 keeps the default skin selectable even when its picker file is not found.
std::int64_t Count_Total_Selectable_GUI_Skins() {
  std::int64_t count = 0;
  for (std::int64_t n = 0; n <= 9999; ++n) {
    auto path = Resolve_Skin_Resource(std::nullopt, Skin_Picker_File(n));
    if (!path || !fnd::files::exists(*path) || fnd::files::isDirectory(*path)) break;
    ++count;
  }
  return std::max<std::int64_t>(count, 1);
}

Interface_Skin_Loading::Interface_Skin_Loading() : skin_Cached_Chromakey(std::make_unique<Skin_Cached_Chromakey>()) {}

// The trees hold a plain pointer back to this loader, so the slots let go of them here, while the
// art cache and the other members still exist. The members go afterwards; if the font thread is
// still running, destroying its future waits for it to end.
Interface_Skin_Loading::~Interface_Skin_Loading() {
  main_Window.skin_Fullsize[0].reset();
  main_Window.skin_Minibar[0].reset();
}

namespace {

// Copies the names into plain strings, so the result can be handed from the reading thread to the
// loader without sharing Qt objects.
std::vector<Interface_Skin_Loading::Font_Family> Read_System_Font_Families() {
  std::vector<Interface_Skin_Loading::Font_Family> fonts;
  for (const QString& family : QFontDatabase::families()) {
    Interface_Skin_Loading::Font_Family f{family.toStdString(), {}};
    for (const QString& style : QFontDatabase::styles(family)) f.styles.push_back(style.toStdString());
    fonts.push_back(std::move(f));
  }
  return fonts;
}

// Whether the system's font list has been read in this process; until then the font library
// still has to find and read every installed font (milliseconds).
std::atomic<bool> font_List_Read{false};

}  // namespace

// Without a QGuiApplication the font database can't be used, so the loader gets an empty family
// list and each style check on it fails. Once one read has finished in the process, later loaders
// read the list directly on the calling thread.
std::unique_ptr<Interface_Skin_Loading> Interface_Skin_Loading::Create() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return Create_With_Fonts({});
  if (font_List_Read.load()) return Create_With_Fonts(Read_System_Font_Families());
  auto loader = Create_With_Fonts({});
  if (!loader) return loader;
  // The first read in a process goes on beside the load, on a thread of its own (the font
  // database answers from any thread); the first font check waits for it.
  try {
    // The lambda captures nothing, so the thread never touches the loader; the list travels
    // through the future alone. The flag is set after the read, so a loader created in the
    // meantime starts a read of its own instead of taking the direct path.
    loader->pending_Font_Family_List = std::async(std::launch::async, [] {
      auto fonts = Read_System_Font_Families();
      font_List_Read.store(true);
      return fonts;
    });
  } catch (const std::system_error&) {
    // std::async throws system_error when no thread can be started. The list is then read here,
    // and since no future is pending, Font_Family_List answers it without waiting.
    loader->cached_Font_Family_List = Read_System_Font_Families();
    font_List_Read.store(true);
  }
  return loader;
}

std::unique_ptr<Interface_Skin_Loading> Interface_Skin_Loading::Create_With_Fonts(std::vector<Font_Family> fonts) {
  // The controller is required even when the fonts are given by the caller, so callers must check
  // for nullptr.
  if (!app::tarvelCMAppDelegate()) return nullptr;
  std::unique_ptr<Interface_Skin_Loading> loader(new Interface_Skin_Loading());
  loader->cached_Font_Family_List = std::move(fonts);
  return loader;
}

// The first call blocks until the reading thread is done. get() leaves the future invalid, so
// later calls skip the wait and the list stays unchanged from then on;
// Determine_Font_Style_Installed relies on this when it keeps a pointer into it.
const std::vector<Interface_Skin_Loading::Font_Family>& Interface_Skin_Loading::Font_Family_List() {
  if (pending_Font_Family_List.valid()) cached_Font_Family_List = pending_Font_Family_List.get();
  return cached_Font_Family_List;
}

bool Interface_Skin_Loading::Determine_Skin_Uses_Chromakey() const {
  auto* s = app::Controller_Skin();
  if (!s) return true;
  return !s->Is_Skin_Choice_Product_Classic_Tarvel();
}

// Without the controller the choice counts as 0, which leads to the default skin's folder.
std::string Interface_Skin_Loading::Get_Default_Parent_Window_Large_Path() const {
  auto* s = app::Controller_Skin();
  return Skin_Large_Folder(s ? s->Get_Desired_GUI_Skin_Choice() : 0);
}

std::string Interface_Skin_Loading::Get_Default_Parent_Window_Mini_Path() const {
  auto* s = app::Controller_Skin();
  return Skin_Mini_Folder(s ? s->Get_Desired_GUI_Skin_Choice() : 0);
}

// The splash screen is closed before the alert is run. The result is the alert's answer, passed up
// as the result of the load; without a controller nobody can be asked and the load goes on. A kind
// other than "reposition" and "incompatible" gets the missing-file text, and an empty subject is
// shown as a single space.
bool Interface_Skin_Loading::Report_Broken_Description(const std::string& kind, const std::string& subject) {
  auto* s = app::Controller_Skin();
  if (s) s->Close_Splash_Screen();
  std::string pattern = kind == "reposition"     ? "Resource file problem with self reposition definitions in main bundle: %@"
                        : kind == "incompatible" ? "Incompatible resources in main bundle: %@"
                                                 : "Resource file missing from main bundle: %@";
  std::string message = fnd::substitute(pattern, subject.empty() ? std::string(" ") : subject);
  const std::string info = "Missing resources will probably cause program to fail (update or repair soon).";
  return s ? s->Run_Skin_Description_Alert(message, info) : true;
}

bool Interface_Skin_Loading::Load_All_Supported_Skin_Panels_From_XML() {
  // A new load reads the art afresh; the decoding threads start while the description is read.
  skin_Cached_Chromakey->Release_Cached_Art();
  Skin_Cached_Chromakey::Start_Decoding_Threads();
  const bool loaded = Load_Both_Window_Sizes();
  // The shared parse is needed only between the two loads. Clearing the tree and its bytes
  // together keeps Parse_Description from matching stale bytes in a later load.
  last_Parsed_Tree.reset();
  last_Parsed_Description = fnd::Bytes();
  return loaded;
}

// Loads the large description first and the mini one second, then combines the answers. Which slot
// each goes into depends on whether the skin starts in miniview.
bool Interface_Skin_Loading::Load_Both_Window_Sizes() {
  auto* s = app::Controller_Skin();
  // With mode 0, Current() answers the full-size slot, and the loads below compare against it to
  // find the window shown first. This has to be set before the first of them runs.
  main_Window.current_Mode_Size = 0;
  main_Window.current_Skin_Theme = 0;
  const bool miniNow = s && s->Is_Skin_Choice_In_Miniview_Now();
  const std::string large = Get_Default_Parent_Window_Large_Path(), mini = Get_Default_Parent_Window_Mini_Path();
  const bool miniExists = Determine_Resource_File_Exists(mini, "config.xml", false);
  bool r1;
  // When the program starts in miniview, the large window goes into the minibar slot as mode 1 and
  // the mini window takes the full-size slot as mode 0. If the mini description is absent, the
  // large window keeps mode 0, so the slot shown first is still the one being filled.
  if (miniNow && miniExists)
    r1 = Load_Main_Multimode_Window_Skin_Panels_From_XML(large, "config.xml", &main_Window.skin_Minibar[0], 1, 0);
  else
    r1 = Load_Main_Multimode_Window_Skin_Panels_From_XML(large, "config.xml", &main_Window.skin_Fullsize[0], 0, 0);
  Log_Debug(r1 ? "Note : Primary skin was loadable, now loading miniview context (may be same skin)"
               : "Note : Primary skin was NOT loadable, now loading miniview context (may be same skin)");
  // Turns miniview off in both places that remember it: the stored preference, written only when
  // it is not already 0, and the controller's state.
  auto miniOff = [&] {
    if (sal::NQLSettings::getSkinMiniviewPreference() != 0) sal::NQLSettings::setSkinMiniviewPreference(0);
    if (s) s->Set_Loaded_Skin_Is_Miniview(false);
  };
  const std::string notLocatable = fnd::substitute(
      "Load_All_Supported_Skin_Panels_From_XML : WARNING ! file not locatable for minibar mode at path = '%@'", mini);
  // A skin without a mini description is a normal case, so the result rests on the large window
  // alone. The log text differs only when the controller says that the skin should have a
  // miniview.
  if (!miniExists) {
    Log_Debug(s && s->Is_Skin_Choice_With_Miniview() ? notLocatable
                                                     : std::string("Note: This GUI skin does not offer a minibar view"));
    miniOff();
    return r1;
  }
  bool r2;
  if (miniNow)
    r2 = Load_Main_Multimode_Window_Skin_Panels_From_XML(mini, "config.xml", &main_Window.skin_Fullsize[0], 0, 0);
  else
    r2 = Load_Main_Multimode_Window_Skin_Panels_From_XML(mini, "config.xml", &main_Window.skin_Minibar[0], 1, 0);
  // In miniview the window shown first is the mini one, so its success is enough: r1 false and
  // miniNow true gives true. Otherwise the large window decides.
  if (r2) {
    Log_Debug("Note : Miniview skin was loadable.");
    return r1 || miniNow;
  }
  // A mini description that exists but whose load answered false ends the whole load with false,
  // even when the large window loaded.
  miniOff();
  Log_Debug(notLocatable);
  return false;
}

// Compares the bytes and not the path, so two folders with identical descriptions share one tree
// as well. The tree is handed out shared, so it must not be changed. After a failed parse the
// stored bytes are emptied and the next call parses again.
app::XML_Scan::Ref Interface_Skin_Loading::Parse_Description(const fnd::Bytes& data) {
  if (!last_Parsed_Tree || last_Parsed_Description != data) {
    last_Parsed_Tree = app::XML_Scan::tree_With_Data(data);
    last_Parsed_Description = last_Parsed_Tree ? data : fnd::Bytes();
  }
  return last_Parsed_Tree;
}

// Only a hint to the art cache: nothing is returned, and the load doesn't depend on its outcome.
// The chroma-key choice goes into the requests along with the folder and the window size.
void Interface_Skin_Loading::Prefetch_Described_Art(const Node& window, const std::string& folder,
                                                    const std::string& backdrop, Skin_Size window_Size) {
  if (!skin_Cached_Chromakey) return;
  const auto requests =
      Skin_Window_Multimode::Get_Described_Art_Requests(window, folder, backdrop, window_Size, Determine_Skin_Uses_Chromakey());
  if (!requests.empty()) skin_Cached_Chromakey->Prefetch_Art(requests);
}

// Runs in two stages. Up to the backdrop check a problem is reported at once and the slot keeps
// what it held. After that the slot is replaced, and problems are gathered so that one alert at
// the end covers them.
bool Interface_Skin_Loading::Load_Main_Multimode_Window_Skin_Panels_From_XML(
    const std::string& folder, const std::string& file, std::shared_ptr<Skin_Window_Multimode>* slot,
    std::uint32_t mode, std::uint32_t theme) {
  auto* s = app::Controller_Skin();
  auto path = Resolve_Skin_Resource(folder, file);
  std::optional<fnd::Bytes> data;
  if (path) data = Read_Skin_File(*path);
  // An unresolved path, an unreadable file and an empty file are treated alike. With no path the
  // alert shows a space as its subject.
  if (!path || !data || data->empty()) {
    const std::string shown = path.value_or("");
    Log_Debug(fnd::substitute("Load_Main_Multimode_Window_Skin_Panels_From_XML FILE NOT locatable for XML ! = '%@'", shown));
    Log_Console(fnd::substitute("SERIOUS WARNING : Load_Main_Multimode_Window_Skin_Panels_From_XML FILE NOT locatable for XML ! = '%@'", shown));
    return Report_Broken_Description("missing", shown.empty() ? " " : shown);
  }
  auto tree = Parse_Description(*data);
  if (!tree) {
    Log_Console("SERIOUS WARNING : XML Testing : Load_Main_Multimode_Window_Skin_Panels_From_XML FILE NOT PARSABLE by XML !");
    return Report_Broken_Description("missing", " ");
  }
  if (!Xml_Has_Text(tree)) return Report_Broken_Description("missing", " ");
  // A "skin" child marked os="mac" wins over others; without one, a "skin" element found deeper in
  // the tree is accepted.
  Node root = tree->childNamed_withAttribute("skin", "os", "mac");
  if (!root) root = tree->descendentNamed("skin");
  if (!root) {
    Log_Debug("ERROR : Get 'skin' -> Could not locate XML item called 'skin' (usually is first item) (XML issue?) !");
    return Report_Broken_Description("missing", "");
  }
  Node window = root->childNamed_withAttribute("window", "id", "MultiMode Panel");
  if (!window) {
    Log_Debug(fnd::substitute("ERROR : Get 'skin' -> window id == %@", "MultiMode Panel"));
    return Report_Broken_Description("missing", "");
  }
  // The flags start as true, so a value counts as read only when the reader has cleared its flag.
  bool windowFail = true;
  Skin_Rect windowRect = Extract_NSRect_From_XML_Element(window, &windowFail);
  Node region = window->childNamed_withAttribute("region", "id", "Window_Region");
  if (!region || !region->node() || region->node()->kind() != fnd::XmlNodeKind::Element) {
    Log_Debug(fnd::substitute("ERROR : Desired skin item not found : Get 'skin' -> %@ == %@", "region", "Window_Region"));
    return Report_Broken_Description("missing", "");
  }
  bool sizeFail = true;
  Skin_Size regionSize = Extract_NSSize_From_XML_Element(region, &sizeFail);
  if (sizeFail) Log_Debug("ERROR : Desired skin region missing numerical size attributes for primary window (X Y)");
  auto regionFile = region->attributeNamed("file");
  // Joined even when the region names no file, because the alert below shows it. The leading slash
  // is taken off again in Calculate_V2_Expanding_Window_Height before the path is resolved.
  std::string backdrop = Forward_Slashes("/" + folder + regionFile.value_or(""));
  if (windowFail || sizeFail || !regionFile) return Report_Broken_Description("missing", backdrop);

  // Lets go of the previous tree before the new one is made, so this slot doesn't keep two trees
  // alive. If Create then fails, the slot stays empty.
  slot->reset();
  auto skinTree = Skin_Window_Multimode::Create();
  if (!skinTree) return Report_Broken_Description("missing", "");
  *slot = skinTree;
  // The tree gets a plain pointer to this loader and its key before the description is handed
  // over. The pointer is valid only as long as the loader lives.
  skinTree->Set_Interface_Skin_Loading(this);
  skinTree->Set_Key_Size_Name_And_Theme(theme, mode, "MultiMode Panel", folder);
  // Holds the first problem found; each later step checks it before writing, so the alert names
  // the earliest cause. Building goes on in spite of a problem, since the user may choose to
  // continue with what was loaded.
  std::optional<std::string> subject;
  std::string kind = "missing";
  if (!skinTree->Set_Parsed_XML_And_Build_Tree(tree)) subject = *path;
  // The starting size comes from the region, not from the window's own rect. For stackable heights
  // this rect is also the proclaimed size that the artwork is measured against, so it must be set
  // before that step.
  skinTree->Set_Encompasing_Window_Rect({0, 0, regionSize.width, regionSize.height});
  skinTree->Set_Encompasing_GPS_Window_Rect({0, 0, 409, 98});
  skinTree->Set_Encompasing_Apps_Window_Rect({0, 0, 409, 72});
  // The stackable height is measured on the backdrop before the items are built; otherwise the
  // backdrop is decoded on the art cache's workers while the items are built, and checked after.
  const bool stackable = s && s->Is_Skin_Choice_With_Stackable_Height();
  if (!stackable) {
    // One hint for the window shown first (the backdrop leading), the backdrop alone otherwise.
    if (slot->get() == main_Window.Current())
      Prefetch_Described_Art(window, folder, backdrop, regionSize);
    else
      skinTree->Prefetch_Window_Backdrop(backdrop);
  } else if (!skinTree->Set_Window_Backdrop_File_Path_And_Preflight(backdrop)) {
    if (!subject) subject = backdrop;
  } else {
    std::uint32_t footer = 0, height = 0;
    Skin_Rect outer;
    Skin_Rect r = skinTree->Get_Encompasing_Window_Rect();
    // The measuring call gets the region-sized rect as the proclaimed size and fills height and
    // footer. If it fails, the rect keeps the region's height and the deviance is 0.
    if (Calculate_V2_Expanding_Window_Height(window, "Window_Region", backdrop, true, r, &outer, &footer, &height)) {
      // Example: a window height of 600, a footer of 40 and art 400 high give height 440, so the
      // deviance is 600 - 440 - 54 - 40 = 66 and the new height 440 + 66 = 506. The measured
      // height cancels out of that sum; what it decides is the deviance that the tree keeps.
      float deviance = windowRect.height - float(height) - 54.0f - float(footer);
      r.height = float(height) + deviance;
      skinTree->Set_Encompasing_Window_Rect(r);
      skinTree->Set_Encompasing_Window_Collapsed_Height_Deviance(deviance);
      skinTree->Set_Encompasing_Window_Rect_Is_Footer_Slider(true);
    } else {
      skinTree->Set_Encompasing_Window_Collapsed_Height_Deviance(0);
      skinTree->Set_Encompasing_Window_Rect_Is_Footer_Slider(false);
    }
  }
  const bool attached = skinTree->Attach_Self_Objects_To_Main_Dictionary(mode, theme);
  // The preflight stands before the test of subject so that it runs even when a problem is already
  // known; swapping the two would skip it. Stackable windows had theirs before the items were
  // built.
  if (!stackable && !skinTree->Set_Window_Backdrop_File_Path_And_Preflight(backdrop) && !subject) subject = backdrop;
  // A failed attach is named "incompatible" only when nothing went wrong earlier; otherwise the
  // earlier subject and the "missing" text stay.
  if (!attached) {
    if (!subject) {
      Log_Debug("ERROR : Get 'skin' -> failed inside Attach_Self_Objects_To_Main_Dictionary (XML issue?) !");
      subject = *path;
      kind = "incompatible";
    }
  }
  // The classic skin skips the realignment. For other skins the call precedes the test of subject,
  // so the sliders are realigned even after an earlier problem.
  if (!(s && s->Is_Skin_Choice_Product_Classic_Tarvel()) && !skinTree->Realign_All_Pending_Slider_Panels(mode, theme) &&
      !subject) {
    subject = *path;
    kind = "reposition";
  }
  double dx = 0, dy = 0;
  // The offset is applied after the sliders are realigned, so it moves the items from their final
  // places. Both controller questions must be answered with yes, and the second one fills dx and
  // dy.
  if (s && s->Is_Skin_Choice_Needing_Shift_Of_Every_Item() && s->Get_Load_Skin_Using_Pixl_Shift_Required(&dx, &dy)) {
    if (!skinTree->Reposition_All_Non_Background_Items_Globally_Using_Offset(mode, theme, dx, dy) && !subject) {
      subject = *path;
      kind = "reposition";
    }
  }
  // The window shown first attaches its art right after the load: the art of its items that can be
  // drawn, now that they lie where they are drawn, starts decoding on the art cache's workers
  // (what the early scan asked for already is not asked for again).
  if (slot->get() == main_Window.Current()) skinTree->Prefetch_Art_Of_Bitmap_Items();
  // Reporting does not empty the slot, so when the user goes on, the tree stays in use as far as
  // it was built.
  if (!subject) return true;
  return Report_Broken_Description(kind, *subject);
}

// Tries two sources in turn: footer height plus artwork height, then the region's height alone.
// The outputs are zeroed first, so footer stays 0 when the region decides. Each output pointer may
// be null, but without calculated neither source can succeed and the answer is false.
bool Interface_Skin_Loading::Calculate_V2_Expanding_Window_Height(const Node& window, const std::string& wanted,
                                                                  const std::string& bitmapPath, bool bitmapPresent,
                                                                  Skin_Rect proclaimed, Skin_Rect* outer,
                                                                  std::uint32_t* footer, std::uint32_t* calculated) {
  if (outer) *outer = {};
  if (footer) *footer = 0;
  if (calculated) *calculated = 0;
  if (!window) {
    Log_Debug("Error in xml : nil xml");
    return false;
  }
  bool f = true;
  Skin_Rect claimed = Extract_NSRect_From_XML_Element(window, &f);
  if (!f && outer) *outer = claimed;
  std::optional<Skin_Size> regionSize;
  if (Node region = window->childNamed_withAttribute("region", "id", wanted)) {
    bool sf = true;
    Skin_Size sz = Extract_NSSize_From_XML_Element(region, &sf);
    if (!sf) regionSize = sz;
  }
  // The wanted region is missing or has no usable size, so the window's other regions are
  // searched. The loop doesn't stop at a hit, so with several usable regions the last one counts.
  if (!regionSize) {
    if (!window->node() || window->node()->kind() != fnd::XmlNodeKind::Element) {
      Log_Debug("Strange XML : no texts, but texts desired in logic");
    } else {
      const int n = std::min(window->count(), 200000);
      for (int i = 0; i < n; ++i) {
        Node c = window->childAtIndex(i);
        if (!c || !c->node() || c->node()->kind() != fnd::XmlNodeKind::Element) {
          Log_Console("SERIOUS WARNING : Bad XML : texts region element bad");
          continue;
        }
        // Regions marked for another system are passed over, so their sizes can't stand in for
        // this one.
        if (Is_Foreign_Os(c->node()->attribute("os")) || !fnd::equalsIgnoringCase(c->node()->string(), "region")) continue;
        if (const std::string* id = c->node()->attribute("id"))
          Log_Debug(fnd::substitute("Error in xml : Calculate_V2_Expanding_Window_Height could not find region for %@, instead will use : %@", wanted, *id));
        else
          Log_Debug(fnd::substitute("Error in xml : Calculate_V2_Expanding_Window_Height could not find a region for %@, using another one", wanted));
        bool sf = true;
        Skin_Size sz = Extract_NSSize_From_XML_Element(c, &sf);
        if (!sf) regionSize = sz;
      }
    }
    // Not yet a failure: the artwork below can still give the height without a region.
    if (!regionSize) Log_Console("SERIOUS WARNING : Bad XML : region element missing for a window");
  }
  // The artwork counts only when the window has a "Footer.Slider" panel whose "Background_Footer"
  // image states "h". If one of these is missing or the art can't be loaded, control falls through
  // to the region's height.
  if (bitmapPresent && !bitmapPath.empty()) {
    Node footerPanel = window->childNamed_withAttribute("UIPanel", "id", "Footer.Slider");
    Node footerImage = footerPanel ? footerPanel->childNamed_withAttribute("image", "id", "Background_Footer") : nullptr;
    auto h = footerImage ? footerImage->attributeNamed("h") : std::nullopt;
    if (h) {
      std::uint32_t F = Clamp_To_Unsigned(Convert_Number_From_String(*h));
      std::string partial = Forward_Slashes(bitmapPath);
      while (!partial.empty() && partial.front() == '/') partial.erase(0, 1);
      auto resolved = Resolve_Skin_Resource(std::nullopt, partial);
      QImage art;
      if (resolved) art = skin_Cached_Chromakey->Load_Drawable_Art(*resolved);
      if (!art.isNull()) {
        double W = art.width(), H = art.height();
        // Art about twice as wide as the proclaimed window is double density and is counted at
        // half size. For a proclaimed width of 400, widths from 799 to 801 qualify, so art of 800
        // by 600 counts as 400 by 300. The margin lets through widths that are one pixel off.
        if (W >= 2 * proclaimed.width - 1.01 && W <= 2 * proclaimed.width + 1.01) W /= 2, H /= 2;
        if (calculated && H > 0) {
          // A mismatch between region and art is only logged, comparing whole numbers; the
          // artwork's height is used all the same.
          if (regionSize && regionSize->height > 0) {
            if (Truncate_To_Int(regionSize->height) != Truncate_To_Int(H))
              Log_Debug(fnd::substitute("Abnormal xml : Window region height is different than artwork height. Window = %@, art = %@",
                                        std::to_string(Truncate_To_Int(regionSize->height)), std::to_string(Truncate_To_Int(H))));
            if (Truncate_To_Int(regionSize->width) != Truncate_To_Int(W))
              Log_Debug(fnd::substitute("Abnormal xml : Window region width is different than artwork width. Window = %@, art = %@",
                                        std::to_string(Truncate_To_Int(regionSize->width)), std::to_string(Truncate_To_Int(W))));
          }
          *calculated = F + Clamp_To_Unsigned(H);
          // The footer was zeroed on entry, so this sets it. With a footer of 40 and art 300 high
          // the caller gets 340 as the height and 40 as the footer.
          if (footer) *footer += F;
          return true;
        }
      }
    }
  }
  if (regionSize && regionSize->height > 0 && calculated) {
    *calculated = Clamp_To_Unsigned(regionSize->height);
    return true;
  }
  return false;
}

}  // namespace skin
