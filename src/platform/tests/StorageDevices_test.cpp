/*
 * Checks the decoding of mount table paths, the lookup of mount points by device number, and the
 * refusal to eject what is not a block device. The first two work on literal text; the last goes
 * through the system implementation.
 */
#include "platform/StorageDevices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/TempFolder.h"

using platform::DecodeMountInfoPath;
using platform::MountPointsOf;

TEST(StorageDevices, MountInfoPaths) {
  // Escapes are a backslash and three octal digits: 040 is 32, a space; 011 is a tab and 134 the
  // backslash itself.
  EXPECT_EQ(DecodeMountInfoPath("/media/user/CARD\\040DRIVE"), "/media/user/CARD DRIVE");
  EXPECT_EQ(DecodeMountInfoPath("/a\\011b\\134c"), "/a\tb\\c");
  EXPECT_EQ(DecodeMountInfoPath("/trailing\\04"), "/trailing\\04") << "an incomplete escape stays";
  // 9 is no octal digit, so the text stays as it is.
  EXPECT_EQ(DecodeMountInfoPath("/not\\999octal"), "/not\\999octal");
  // The third field is the device number and the fifth the mount point; the malformed last line
  // must be skipped.
  const std::string info =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 11:0 / /media/u/CD\\040ROM ro shared:20 - iso9660 /dev/sr0 ro\n"
      "41 22 8:17 / /media/u/card rw shared:21 - vfat /dev/sdb1 rw\n"
      "42 41 8:17 /sub /media/u/card/nested rw shared:22 - vfat /dev/sdb1 rw\n"
      "garbage\n";
  EXPECT_EQ(MountPointsOf(info, {"11:0"}), (std::vector<std::string>{"/media/u/CD ROM"}));
  // The result reverses the table order, because a parent cannot be unmounted while another mount
  // sits inside it.
  EXPECT_EQ(MountPointsOf(info, {"8:16", "8:17"}),
            (std::vector<std::string>{"/media/u/card/nested", "/media/u/card"}))
      << "nested mounts come off first";
  EXPECT_TRUE(MountPointsOf(info, {"8:2"}).empty());
}

TEST(StorageDevices, SystemLookupAndRefusals) {
  auto s = platform::StorageDevices::system();
  // No device of this made-up vendor is present; the lookup itself must work.
  EXPECT_TRUE(s->devices(0xFFFE, {0xFFFE}).empty());
  // Only block devices are ejected: a plain file (or a link to one) is refused untouched.
  testsupport::TempFolder dir("storage-test");
  std::string file = dir.file("not-a-disk");
  std::ofstream(file) << "x";
  platform::StorageVolume v;
  v.devnode = file;
  // Set so that the refusal cannot be put down to this flag; it stays set for the missing node
  // below.
  v.ejectable = true;
  EXPECT_FALSE(s->eject(v));
  v.devnode = "/nonexistent/sr9";
  EXPECT_FALSE(s->eject(v));
}
