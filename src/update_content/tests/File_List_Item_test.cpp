// File list items: one entry answered at offset 0, the destination swap of the download-path
// setter, statuses passed on to the item a copy came from, and the values of the details query.
#include "update_content/File_List_Item.h"

#include <gtest/gtest.h>

namespace update_content {
namespace {

TEST(File_List_Item, AFreshItemAnswersEmptyPathsStatusZeroAndNeverUnpack) {
  File_List_Item item;
  EXPECT_EQ(item.Get_Installation_Status(), 0u);
  // These are optionals, so the test is whether a value is present; a path set to an empty string
  // would already fail here.
  EXPECT_FALSE(item.Get_Source() || item.Get_Destination() || item.Get_Previous_Destination());
  EXPECT_FALSE(item.Get_Compressed());
  std::uint32_t total = 0;
  Standard_Item_Contents contents;
  // The assertion stops the test if the query is refused, since the lines after it read what the
  // query filled in.
  ASSERT_TRUE(item.Get_Item_Details_For_Manual_Install(0, &total, &contents));
  EXPECT_EQ(contents.decompression_Action, 1);
  EXPECT_EQ(total, 1u);
}

// The source becomes the source URL and the destination becomes the finish path, while the root
// and the identifier stay empty. Marking the item compressed turns the action from the fresh
// item's 1 into 2.
TEST(File_List_Item, TheDetailsDescribeTheOneEntry) {
  File_List_Item item;
  item.Set_Source("/in/skin.skx");
  item.Set_Destination("/out/Skins");
  item.Set_Compressed(true);
  std::uint32_t total = 0;
  Standard_Item_Contents contents;
  ASSERT_TRUE(item.Get_Item_Details_For_Manual_Install(0, &total, &contents));
  EXPECT_EQ(contents.user_Description_Str, "untitled");
  EXPECT_EQ(contents.package_Identifier, "untitled");
  EXPECT_EQ(contents.package_User_Description, fnd::Value("untitled"));
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(contents.package_ID_Number, (Package_Id{0, 0}));
  EXPECT_TRUE(contents.package_Is_All_Silent && contents.forced_Update && contents.is_Required_Update);
  EXPECT_EQ(contents.source_Url, "/in/skin.skx");
  EXPECT_EQ(contents.path_Local_Finish, "/out/Skins");
  EXPECT_EQ(contents.destination_Path_Root, "");
  EXPECT_EQ(contents.identifier, "");
  EXPECT_EQ(contents.api_Version, 1u);
  EXPECT_EQ(contents.decompression_Action, 2);
  // No place for the count: refused.
  EXPECT_FALSE(item.Get_Item_Details_For_Manual_Install(0, nullptr, &contents));
}

// The old destination moves into the previous one only if there was one. With "/A" set, "/older"
// is overwritten by "/A"; with none set, "/older" survives.
TEST(File_List_Item, SettingTheDownloadPathSwapsTheDestinationAndLeavesTheSource) {
  struct Case {
    const char* name;
    std::optional<std::string> destination;
    std::optional<std::string> previous_After;
  };
  for (const Case& c : {Case{"with a destination", "/A", "/A"}, Case{"without one", std::nullopt, "/older"}}) {
    SCOPED_TRACE(c.name);
    File_List_Item item;
    item.Set_Source("/src");
    item.Set_Destination(c.destination);
    item.Set_Previous_Destination("/older");
    std::uint32_t total = 0;
    ASSERT_TRUE(item.Set_Item_Download_Path("/new", 0, &total));
    EXPECT_EQ(item.Get_Destination(), "/new");
    EXPECT_EQ(item.Get_Previous_Destination(), c.previous_After);
    std::optional<std::string> path;
    // The getter answers with the source, not with the path just set, so setting and then getting
    // doesn't return the same value.
    ASSERT_TRUE(item.Get_Item_Download_Path(0, &total, &path));
    EXPECT_EQ(path, "/src");
  }
}

TEST(File_List_Item, OffsetsOtherThanZeroAreRefusedAndStillCountOne) {
  File_List_Item item;
  item.Set_Destination("/A");
  std::uint32_t total = 0, status = 7;
  std::optional<std::string> path;
  Standard_Item_Contents contents;
  // Offset 1 is the first one past the single entry and 5 lies well beyond it.
  for (std::uint32_t offset : {1u, 5u}) {
    total = 0;
    EXPECT_FALSE(item.Get_Item_Download_Path(offset, &total, &path));
    EXPECT_EQ(total, 1u);
    // The total goes back to 0 before the setter runs, so the 1 checked next must come from that
    // call and not from the getter.
    total = 0;
    EXPECT_FALSE(item.Set_Item_Download_Path("/x", offset, &total));
    EXPECT_EQ(total, 1u);
    EXPECT_FALSE(item.Get_Installation_Status(offset, &total, &status));
    EXPECT_FALSE(item.Set_Installation_Status(offset, &total, 2));
    EXPECT_FALSE(item.Get_Item_Details_For_Manual_Install(offset, &total, &contents));
    EXPECT_EQ(total, 1u);
  }
  // The refused setters must leave the item as it was, with neither the destination nor the status
  // changed.
  EXPECT_EQ(item.Get_Destination(), "/A");
  EXPECT_EQ(item.Get_Installation_Status(), 0u);
}

// A copy keeps a link to the item it was made from and passes its status back through either
// setter. The original is declared first and so outlives the copy that points to it.
TEST(File_List_Item, AStatusGivenToACopyReachesTheItemItCameFrom) {
  for (bool list_Form : {false, true}) {
    SCOPED_TRACE(list_Form ? "list setter" : "plain setter");
    File_List_Item original;
    original.Set_Source("/src");
    auto copy = original.mutableCopyWithZone();
    EXPECT_EQ(copy->Get_Source(), "/src");
    std::uint32_t total = 0;
    if (list_Form) ASSERT_TRUE(copy->Set_Installation_Status(0, &total, 2));
    else copy->Set_Installation_Status(2);
    EXPECT_EQ(original.Get_Installation_Status(), 2u);
    // Clearing the original leaves the copy's own status at 2, so the explicit copy back has
    // something to restore; without this step the last check would pass on the old value.
    original.Set_Installation_Status(0);
    EXPECT_TRUE(copy->Copy_Result_To_Outter_Container());
    EXPECT_EQ(original.Get_Installation_Status(), 2u);
  }
}

}  // namespace
}  // namespace update_content
