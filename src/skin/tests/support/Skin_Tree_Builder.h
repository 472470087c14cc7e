#pragma once
// Builds an item tree from a description text the way the loader does, for the walk and key tests.

#include <memory>
#include <string>
#include <vector>

#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Window_Multimode.h"
#include "support/Skin_Test_Support.h"

namespace skintest {

struct Built_Tree {
  std::unique_ptr<skin::Interface_Skin_Loading> loader;
  std::shared_ptr<skin::Skin_Window_Multimode> tree;
  bool attached = false;

  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : tree->Get_Window_Items_Keyed()) keys.push_back(k);
    return keys;
  }
  bool Has(const std::string& key) const { return tree->Get_Window_Item_By_Key(key) != nullptr; }
  template <class T>
  T* Get(const std::string& key) const {
    return dynamic_cast<T*>(tree->Get_Window_Item_By_Key(key).get());
  }
};

// Parses `xml` into a new tree of `mode` over a window of `size`; with `attach` also runs the
// whole-window construction.
inline Built_Tree Build_Tree(Fake_Controller& controller, const std::string& xml, std::uint32_t mode = 0,
                             bool attach = true, skin::Skin_Rect window = {0, 0, 400, 300}) {
  Built_Tree b;
  b.loader = skin::Interface_Skin_Loading::Create_With_Fonts({{"Helvetica", {"Regular", "Bold"}}});
  controller.loader = b.loader.get();
  b.tree = skin::Skin_Window_Multimode::Create();
  b.tree->Set_Interface_Skin_Loading(b.loader.get());
  b.tree->Set_Key_Size_Name_And_Theme(0, mode, "MultiMode Panel", "Skins/T/");
  fnd::Bytes data(xml.begin(), xml.end());
  b.tree->Set_Raw_XML_Data_And_Build_Tree(data);
  b.tree->Set_Encompasing_Window_Rect(window);
  if (attach) b.attached = b.tree->Attach_Self_Objects_To_Main_Dictionary(mode, 0);
  return b;
}

// A description with the usual window frame around `body` (window-level elements) and `outside`
// (elements beside the window, such as containers and remaps).
inline std::string Description(const std::string& body, const std::string& outside = {}) {
  return R"(<?xml version="1.0"?><skin os="mac"><window id="MultiMode Panel" x="0" y="0" w="400" h="300">)"
         R"(<region id="Window_Region" x="400" y="300" file="back.png"/>)"
         R"(<image id="Background" x="0" y="0" w="400" h="300" file="bg.png" zorder="1"/>)" +
         body + "</window>" + outside + "</skin>";
}

}  // namespace skintest
