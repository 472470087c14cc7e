/*
 * Turns a flat list of rows into a real selection tree and records what the code under test
 * reports to its outline. The Tree constructor makes one node per row, hangs it under the root or
 * an earlier row, and files it by title, so titles act as the keys that later rows and the tests
 * use. Only after all rows are attached is the ready phase applied from the root down. Tests then
 * change nodes through operator[] and read back the outline's counters, the offered items and the
 * excluded titles.
 */
#pragma once
// Selection trees for tests: a recording outline, a permission-list entry, and a tree built from a
// list of rows (each naming its parent by title).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update_content/Update_Manager_Node_CCS_Select.h"

namespace update_content::test {

// Each callback only adds to a counter; permission_List is the answer a test can switch before
// acting.
struct Recording_Outline : Selection_Outline {
  void Reload_Data() override { ++reloads; }
  void Beep() override { ++beeps; }
  void Show_Mandatory_Alert() override { ++alerts; }
  bool Permission_List_Exists() override { return permission_List; }
  int reloads = 0, beeps = 0, alerts = 0;
  bool permission_List = true;
};

// The node and Tree::items share this object, so a refusal flag set through the node can be read
// by title.
struct Offered_Item : Selection_Permission_Item {
  explicit Offered_Item(std::uint32_t service) : service(service) {}
  std::uint32_t Get_Service_ID() const override { return service; }
  void Set_Item_Blocked_Because_User_Refused(bool b) override { blocked = b; }
  bool Get_Item_Blocked_Because_User_Refused() const override { return blocked; }
  std::uint32_t service;
  bool blocked = false;
};

// One row: `parent` empty puts it under the root; a package row has a pair and an offered item.
struct Row {
  std::string title;
  std::string parent;
  bool header = false;
  bool mandatory = false;
  std::optional<Package_Id> pair;
  std::uint32_t service = 19;
};

struct Tree {
  explicit Tree(const std::vector<Row>& rows) {
    root.Set_Root_Outline_View(&outline);
    for (const Row& r : rows) {
      auto node = std::make_unique<Update_Manager_Node_CCS_Select>();
      node->setValue("title", r.title);
      node->setValue("status", "Ready");
      node->Set_Check_Box(true);
      node->Set_Progress_Bar(true);
      node->Set_Is_Header_Not_Detail(r.header);
      node->Set_Is_Required_Update(r.mandatory);
      if (r.pair) {
        node->Store_Package_Set_Id(&*r.pair);
        auto item = std::make_shared<Offered_Item>(r.service);
        items[r.title] = item;
        node->Set_Complete_Item(item);
      }
      // at() throws for a title not yet built, so a parent row must come before its children in
      // the list.
      Update_Manager_Node_CCS_Select* parent = r.parent.empty() ? &root : nodes.at(r.parent);
      const std::int32_t level = r.parent.empty() ? -1 : static_cast<std::int32_t>(parent->Get_Level_For_Item());
      // The node moves into the tree and the map keeps just the returned pointer. A repeated title
      // replaces the map entry, so later children go under the newer node.
      nodes[r.title] = parent->addChild(std::move(node), level);
    }
    root.Recursively_Set_All_Progressbars_From_Root(&root, kDownload_Phase_Ready);
  }
  // An unknown title throws here, where the map's own operator[] would insert a null pointer.
  Update_Manager_Node_CCS_Select& operator[](const std::string& title) { return *nodes.at(title); }
  // The titles of the excluded rows, in tree order.
  std::vector<std::string> Excluded() const {
    std::vector<std::string> out;
    Collect(root, out);
    return out;
  }

  // Declared before root, which holds its address, so it is destroyed after root.
  Recording_Outline outline;
  Update_Manager_Node_CCS_Select root;
  std::map<std::string, Update_Manager_Node_CCS_Select*> nodes;
  std::map<std::string, std::shared_ptr<Offered_Item>> items;

 private:
  // Visits a parent before its children and goes below rows that are not excluded too; the
  // starting node itself is not tested.
  static void Collect(const Update_Manager_Node_CCS_Select& node, std::vector<std::string>& out) {
    for (std::size_t i = 0; i < node.count(); ++i) {
      const auto* child = node.childAtIndex(i);
      if (child->Get_Exclude_This_Item()) out.push_back(*child->keyValue("title"));
      Collect(*child, out);
    }
  }
};

}  // namespace update_content::test
