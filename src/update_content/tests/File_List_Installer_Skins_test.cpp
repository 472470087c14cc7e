// Skin payloads: telling a skin from the unzip tool's output or the destination's name, and finding
// the unpacked sub-skin archive.
#include <gtest/gtest.h>

#include "update_content/File_List_Installer.h"
#include "update_content/tests/support/Content_Test_Support.h"

using app::Commandline_Task_Record;
using update_content::File_List_Installer;
using update_content::Package_Item_Details;

namespace {

// The fixture feeds the installer through a file, not a pipe: Task writes the given text to disk
// and hands back a record that points at it. The installer has no registry or list here, because
// the methods under test take what they need as arguments. Since system is declared first, it is
// built before the controller and the installer and destroyed after them.
class Skin_Payloads : public ::testing::Test {
 protected:
  // A finished unzip task whose output is `output`.
  Commandline_Task_Record Task(const std::string& output, int status = 0) {
    // Both the status and the text matter to the callers, so a failed unzip can be given output
    // that would otherwise qualify. The path is the same on each call, so a new task replaces the
    // output an earlier record points at.
    Commandline_Task_Record task;
    task.termination_Status = status;
    task.temp_File_Location = system_Folder() + "/unzip-output.txt";
    content_test::Write(task.temp_File_Location, output);
    return task;
  }
  static std::string system_Folder() { return content_test::Private_System::Root() + "/work"; }

  content_test::Private_System system;
  content_test::Recording_Controller controller;
  File_List_Installer installer;
};

TEST_F(Skin_Payloads, APayloadIsASkinByItsOutputOrNameAndOnlyUnderTheSkinsFolder) {
  // The folder is spelled with capitals here, while the first row of the table spells it in lower
  // case; both must count as the skins folder.
  const std::string skins = "/x/CrossPlatform_APPLICATION/Defaults_Encrypted/Skins/Night";
  // The blanks before and after are part of the expected result: the matching line is handed back
  // untrimmed. The extension is in capitals to show that its case does not matter.
  const std::string root_Line = "  inflating: /tmp/u/Night.SKX   ";
  const std::string sub_Line = "  inflating: /tmp/u/Night/MULTIMODE.zip  ";
  struct Case {
    const char* what;
    int action;
    std::string destination, output;
    bool root;
    int status;
    bool skin;
    // The line is reported apart from the verdict. For the skin archive outside the skins folder
    // the answer is false, yet the matching line is still handed back.
    std::optional<std::string> line;
  };
  // The action picks the evidence. With 1 the destination's own name decides and the output may be
  // empty; with 2 the lines of the unzip output decide; with 0 even a matching name and a matching
  // line give no skin. In an output line a blank must follow the name: "Night.SKX   " matches,
  // while "Night.skx" directly before the newline does not. Where two lines match, the first one
  // is reported.
  const Case cases[] = {
      {"single skx file", 1, "/x/defaults_encrypted/skins/Night.SKX", "", true, 0, true, std::nullopt},
      {"single skx file elsewhere", 1, "/x/Other/Night.skx", "", true, 0, false, std::nullopt},
      {"single file of another kind", 1, skins + "/Night.zip", "", true, 0, false, std::nullopt},
      {"archive with a skin root", 2, skins, "Archive: a\n\n" + root_Line + "\n  inflating: /tmp/u/b.skx \n", true, 0, true, root_Line},
      {"archive with a sub-skin, level 2", 2, skins, "Archive: a\n" + sub_Line + "\n", false, 0, true, sub_Line},
      {"mobile sub-skin", 2, skins, "x mobile.zip \n", false, 0, true, std::string("x mobile.zip ")},
      {"the root's name without the blank", 2, skins, "  inflating: /tmp/u/Night.skx\n", true, 0, false, std::nullopt},
      {"a sub-skin asked as root", 2, skins, sub_Line + "\n", true, 0, false, std::nullopt},
      {"a skin archive outside the skins folder", 2, "/x/Other", root_Line, true, 0, false, root_Line},
      {"a failed unzip", 2, skins, root_Line, true, 1, false, std::nullopt},
      {"no unpack action", 0, skins + "/Night.skx", root_Line, true, 0, false, std::nullopt},
  };
  for (const Case& c : cases) {
    Commandline_Task_Record task = Task(c.output, c.status);
    Package_Item_Details details;
    details.needs_Decompression = c.action;
    details.installation_Path = c.destination;
    // The old text shows that the result is reset on a negative answer too: rows expecting nullopt
    // would otherwise still hold "old".
    std::optional<std::string> line = "old";
    EXPECT_EQ(installer.Determine_Installed_Zip_Definitely_Is_Skin(&task, c.root, &details, &line), c.skin) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
    // Level 1 must agree with the general method called with root true, and level 2 with root
    // false. The null last argument shows that a caller may leave out the line.
    EXPECT_EQ(c.root ? installer.Determine_Installed_Zip_Definitely_Is_Skin_Level_1(&task, &details, nullptr)
                     : installer.Determine_Installed_Zip_Definitely_Is_Skin_Level_2(&task, &details, nullptr),
              c.skin)
        << c.what;
  }
  Package_Item_Details details;
  Commandline_Task_Record task = Task(root_Line);
  EXPECT_FALSE(installer.Determine_Installed_Zip_Definitely_Is_Skin(nullptr, true, &details, nullptr));
  EXPECT_FALSE(installer.Determine_Installed_Zip_Definitely_Is_Skin(&task, true, nullptr, nullptr));
  // An output file that is gone reads as no skin.
  task.temp_File_Location += ".gone";
  // The details now meet the conditions for a skin and the status is 0, so the missing output file
  // is the only reason left for a negative answer.
  details.needs_Decompression = 2;
  details.installation_Path = skins;
  EXPECT_FALSE(installer.Determine_Installed_Zip_Definitely_Is_Skin(&task, true, &details, nullptr));
}

// The method is static and works on the text alone; none of these paths needs to exist.
TEST_F(Skin_Payloads, APathFromAnOutputLineIsWhatFollowsTheUnpackFolder) {
  struct Case {
    std::optional<std::string> folder;
    std::string line, path;
  };
  // The folder is found in the line without regard to case, but the result keeps the spelling of
  // the folder argument. For "/tmp/Unpack" and a line with "/tmp/unpack/Night/mobile.zip  \r", the
  // tail is "/Night/mobile.zip" once the trailing blanks and the carriage return are cut, giving
  // "/tmp/Unpack/Night/mobile.zip". Exactly one slash joins the parts, whether the folder ends in
  // one or the tail lacks one. A line without the folder gives the folder alone, and no folder
  // gives an empty path.
  const Case cases[] = {
      {"/tmp/Unpack", "  inflating: /tmp/unpack/Night/mobile.zip  \r", "/tmp/Unpack/Night/mobile.zip"},
      {"/tmp/unpack/", "  inflating: /tmp/unpack/mobile.zip\t", "/tmp/unpack/mobile.zip"},
      {"/tmp/unpack", "  inflating: /tmp/unpackNight.zip", "/tmp/unpack/Night.zip"},
      {"/tmp/unpack", "  inflating: elsewhere/mobile.zip", "/tmp/unpack"},
      {"/", "  inflating: /a/mobile.zip", "/a/mobile.zip"},
      {std::nullopt, "  inflating: /a/mobile.zip", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(File_List_Installer::Create_Path_To_Unpacked_Special_File(c.folder, c.line), c.path) << c.line;
}

TEST_F(Skin_Payloads, TheSubSkinIsTheFirstNamedArchiveThatExists) {
  const std::string unpack = system_Folder() + "/unpack";
  // This is the only archive on disk, and its content is not a real zip, so the search can depend
  // on existence only.
  content_test::Write(unpack + "/Night/mobile.zip", "zip");
  Package_Item_Details details;
  // The unpack folder is not passed separately: it is the folder part of this path, here without
  // "/Night.skx".
  details.special_File_Location = unpack + "/Night.skx";

  struct Case {
    const char* what;
    std::string output;
    bool found;
    std::optional<std::string> path;
    std::vector<std::string> lines;
  };
  // A named archive that does not exist is logged and the search goes on to the next line, so the
  // missing MultiMode.zip does not hide mobile.zip. In the third row the line lacks the unpack
  // folder, so its path comes down to that folder, which exists and is therefore accepted.
  const Case cases[] = {
      {"a line with trailing blanks and a carriage return",
       "Archive: x\n  inflating: " + unpack + "/Night/mobile.zip   \r\n", true, unpack + "/Night/mobile.zip", {}},
      {"a missing multimode archive before the mobile one",
       "  inflating: " + unpack + "/Night/MultiMode.zip\n  inflating: " + unpack + "/Night/mobile.zip\n", true,
       unpack + "/Night/mobile.zip",
       {"CCS XML : Error : incompatible zip format line parse (residue on right side?) : " + unpack + "/Night/MultiMode.zip"}},
      {"a line without the unpack folder gives the folder itself", "  inflating: elsewhere/mobile.zip\n", true, unpack, {}},
      {"no line names a sub-skin", "  inflating: " + unpack + "/Night/art.png\n", false, std::nullopt,
       {"CCS XML : Note : did not find expected skin subfile : multimode.zip, nor mobile.zip"}},
  };
  for (const Case& c : cases) {
    // The log builds up over the rows; without this a line from an earlier row could satisfy a
    // later one.
    controller.lines.clear();
    Commandline_Task_Record task = Task(c.output);
    // When no sub-skin is found the path must be reset to nullopt, not left at its earlier value.
    std::optional<std::string> path = "old";
    EXPECT_EQ(installer.Determine_Installed_Skin_Payload_Subskin(&task, &details, &path), c.found) << c.what;
    EXPECT_EQ(path, c.path) << c.what;
    for (const std::string& line : c.lines) EXPECT_TRUE(controller.Logged(line)) << c.what << ": " << line;
  }
  // The named archive exists and the first row accepts the same kind of line, so the status of 2
  // alone must cause the refusal.
  Commandline_Task_Record failed = Task("  inflating: " + unpack + "/Night/mobile.zip\n", 2);
  EXPECT_FALSE(installer.Determine_Installed_Skin_Payload_Subskin(&failed, &details, nullptr));
  EXPECT_FALSE(installer.Determine_Installed_Skin_Payload_Subskin(nullptr, &details, nullptr));
}

}  // namespace
