#pragma once
// The lock every writer of the receipts database holds around its read-modify-write: an exclusive
// flock on "<database>.lock" beside the file. The database itself is replaced by rename on every
// write, so it cannot carry the lock; readers need none (they see the old or the new file). The
// lock file is never opened through a link and is shared like the database (the product's group).

#include <string>

namespace update_content {

class Receipts_File_Lock {
 public:
  // Waits for the lock of `database_Path`; Held() tells whether it was taken.
  explicit Receipts_File_Lock(const std::string& database_Path);
  ~Receipts_File_Lock();
  Receipts_File_Lock(const Receipts_File_Lock&) = delete;
  Receipts_File_Lock& operator=(const Receipts_File_Lock&) = delete;

  bool Held() const { return fd >= 0; }
  static std::string Lock_Path_Of(const std::string& database_Path) { return database_Path + ".lock"; }

 private:
  int fd = -1;
};

}  // namespace update_content
