#pragma once
// One visual state of an image item, made from one "state" child of the item's element: its name
// (such as "off", "strength0", or a hover/press form ending "_over" / "_ldown"), optional action and
// tooltip, and its state number (the position of its "state" element among the item's "state"
// children, from 0).

#include <cstdint>
#include <optional>
#include <string>

namespace skin {

class Item_States_Skin_Object {
 public:
  bool Initialize_Item_States_Skin_Object(std::optional<std::string> name, std::optional<std::string> action,
                                          std::optional<std::string> tooltip, std::uint32_t state_Enum) {
    this->name = std::move(name);
    optional_Action = std::move(action);
    optional_Tooltip = std::move(tooltip);
    abtract_Enumerated_State = state_Enum;
    return true;
  }
  const std::optional<std::string>& Get_State_Name() const { return name; }
  const std::optional<std::string>& Get_Optional_Action() const { return optional_Action; }
  const std::optional<std::string>& Get_Optional_Tooltip() const { return optional_Tooltip; }
  std::uint32_t Get_Abstract_Enumerated_State() const { return abtract_Enumerated_State; }

 private:
  std::optional<std::string> name;
  std::optional<std::string> optional_Action;
  std::optional<std::string> optional_Tooltip;
  std::uint32_t abtract_Enumerated_State = 0;
};

}  // namespace skin
