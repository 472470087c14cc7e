// The EAP framework opened at its first use: what the opening brings into the process (the
// framework and the libraries it needs that were not loaded yet) keeps no thread-local storage,
// which opened late would be allocated for every thread apart from the start-up set, and the
// framework's variables are reached through its handle.

#include "wimax/Authcore_On_Demand.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

struct Loaded_Object {
  std::string name;
  bool thread_Local_Storage = false;
};

// The objects in the process now, by name, each with whether it has a thread-local segment.
std::vector<Loaded_Object> Loaded_Objects() {
  std::vector<Loaded_Object> objects;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        Loaded_Object object{info->dlpi_name ? info->dlpi_name : "", false};
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_TLS && info->dlpi_phdr[i].p_memsz > 0) object.thread_Local_Storage = true;
        static_cast<std::vector<Loaded_Object>*>(data)->push_back(object);
        return 0;
      },
      &objects);
  return objects;
}

bool Framework_In_Process() {
  for (const Loaded_Object& object : Loaded_Objects())
    if (object.name.find("libauthcore.so") != std::string::npos) return true;
  return false;
}

// In a process of its own (the test program started again for this test alone), since a library
// once opened stays in the process.
TEST(AuthcoreOnDemand, OpeningTheFrameworkBringsNoThreadLocalStorage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (Framework_In_Process()) {
          std::fprintf(stderr, "not so: the framework is not in the process before its first use\n");
          std::_Exit(1);
        }
        std::set<std::string> before;
        for (const Loaded_Object& object : Loaded_Objects()) before.insert(object.name);
        // The first use: the framework's log hook, reached through its handle.
        SupplicantLogFunction* hook = wimax::Authcore_Log_Hook();
        if (!hook || !Framework_In_Process()) {
          std::fprintf(stderr, "not so: the first use opens the framework\n");
          std::_Exit(1);
        }
        int with_Storage = 0;
        for (const Loaded_Object& object : Loaded_Objects())
          if (!before.count(object.name) && object.thread_Local_Storage) {
            std::fprintf(stderr, "not so: %s, opened with the framework, keeps thread-local storage\n", object.name.c_str());
            ++with_Storage;
          }
        std::_Exit(with_Storage == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
