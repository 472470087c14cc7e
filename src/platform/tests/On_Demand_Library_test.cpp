// Libraries opened at their first use: asking whether one is loaded does not load it, its first
// function does; what cannot be found is a null answer with the reason; the library's set-up hook
// runs once, before any function is handed out. And libcurl through its on-demand stand-ins: each
// kind of option value (long, pointer, function pointer, curl_off_t) reaches the library intact.

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/On_Demand_Library.h"

namespace {

// Libraries this test program is not linked against; only the first test opens the first (in a
// process of its own).
constexpr const char* kUnopened_Library = "libdeflate.so.0";
constexpr const char* kUnlinked_Library = "libcanberra.so.0";

bool In_Process(const char* file) {
  void* handle = ::dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

// In a process of its own (the program started again for this test alone), since a library once
// opened stays in the process: a repeat, or another order, would find it loaded already.
TEST(OnDemandLibrary, AskingDoesNotLoadTheLibraryItsFirstFunctionDoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto check = [](bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "not so: %s\n", what);
    std::_Exit(1);
  };
  EXPECT_EXIT(
      {
        check(!In_Process(kUnopened_Library), "the library is not in the process at first");
        platform::On_Demand_Library library(kUnopened_Library);
        check(!library.Is_Loaded(), "asking answers not loaded");
        check(!In_Process(kUnopened_Library), "asking leaves it out of the process");
        check(library.Symbol("libdeflate_alloc_compressor") != nullptr, "its first function is found");
        check(library.Is_Loaded(), "then it answers loaded");
        check(In_Process(kUnopened_Library), "and it is in the process");
        check(library.Problem().empty(), "with no problem kept");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(OnDemandLibrary, ALibraryTheProgramHasLoadedAlreadyCountsAsLoaded) {
  // The C library is in every process.
  platform::On_Demand_Library library("libc.so.6");
  EXPECT_TRUE(library.Is_Loaded());
  EXPECT_NE(library.Symbol("strlen"), nullptr);
}

struct Missing_Case {
  const char* file;
  const char* function;
  const char* problem_Names;
};

class OnDemandLibraryMissing : public testing::TestWithParam<Missing_Case> {};

TEST_P(OnDemandLibraryMissing, IsANullFunctionWithTheReason) {
  const Missing_Case& c = GetParam();
  platform::On_Demand_Library library(c.file);
  EXPECT_EQ(library.Symbol(c.function), nullptr);
  EXPECT_NE(library.Problem().find(c.problem_Names), std::string::npos) << library.Problem();
  // Asking again gives the same answer (the library is not tried again and again).
  EXPECT_EQ(library.Symbol(c.function), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnDemandLibraryMissing,
                         testing::Values(Missing_Case{"libairdeck-no-such-library.so.7", "anything", "libairdeck-no-such-library.so.7"},
                                         Missing_Case{"/nonexistent/airdeck/libnothing.so", "anything", "/nonexistent/airdeck/libnothing.so"},
                                         Missing_Case{kUnlinked_Library, "ca_no_such_function", "ca_no_such_function"}));

int g_Opened_Calls = 0;
void* g_Opened_Handle = nullptr;

TEST(OnDemandLibrary, TheSetUpHookRunsOnceWithTheHandleBeforeTheFirstFunction) {
  g_Opened_Calls = 0;
  platform::On_Demand_Library library(kUnlinked_Library, [](void* handle) {
    ++g_Opened_Calls;
    g_Opened_Handle = handle;
  });
  EXPECT_EQ(g_Opened_Calls, 0);
  void* first = library.Symbol("ca_strerror");
  EXPECT_EQ(g_Opened_Calls, 1);
  ASSERT_NE(g_Opened_Handle, nullptr);
  EXPECT_EQ(::dlsym(g_Opened_Handle, "ca_strerror"), first);
  library.Symbol("ca_context_create");
  library.Is_Loaded();
  EXPECT_EQ(g_Opened_Calls, 1);
}

TEST(OnDemandLibrary, ALibraryThatCannotBeOpenedRunsNoSetUpHook) {
  g_Opened_Calls = 0;
  platform::On_Demand_Library library("libairdeck-no-such-library.so.7", [](void*) { ++g_Opened_Calls; });
  library.Symbol("anything");
  EXPECT_FALSE(library.Is_Loaded());
  EXPECT_EQ(g_Opened_Calls, 0);
}

// --- libcurl through the stand-ins

size_t Collect(char* data, size_t size, size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

struct Transfer_Case {
  const char* name;
  long no_Body;            // a long option
  curl_off_t resume_From;  // a curl_off_t option (0: from the start)
  std::size_t body_Bytes;  // of the 4096-byte file
  CURLcode result = CURLE_OK;
};

class OnDemandCurl : public testing::TestWithParam<Transfer_Case> {};

TEST_P(OnDemandCurl, EveryKindOfOptionValueReachesTheLibrary) {
  const Transfer_Case& c = GetParam();
  std::string content;
  for (int i = 0; i < 4096; ++i) content += static_cast<char>('a' + i % 26);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("airdeck-on-demand-curl-" + std::to_string(::getpid()));
  std::ofstream(file) << content;
  ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  std::string received;
  const std::string url = "file://" + file.string();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());              // object pointer
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);       // function pointer
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);          // object pointer
  curl_easy_setopt(curl, CURLOPT_NOBODY, c.no_Body);             // long
  if (c.resume_From > 0) curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, c.resume_From);  // curl_off_t
  EXPECT_EQ(curl_easy_perform(curl), c.result) << c.name;
  if (c.no_Body) {
    // Only the file's headers come (its length), none of its bytes.
    EXPECT_EQ(received.find(content.substr(0, 64)), std::string::npos) << c.name;
  } else {
    EXPECT_EQ(received, content.substr(content.size() - c.body_Bytes)) << c.name;
  }
  char* effective = nullptr;
  ASSERT_EQ(curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective), CURLE_OK);
  EXPECT_EQ(std::string(effective ? effective : ""), url);
  curl_easy_cleanup(curl);
  std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnDemandCurl,
                         testing::Values(Transfer_Case{"whole file", 0, 0, 4096}, Transfer_Case{"head only", 1, 0, 0},
                                         Transfer_Case{"resumed at 1000", 0, 1000, 3096},
                                         // Beyond the file's end only when the whole 64-bit value arrives
                                         // (cut to 32 bits it would resume at 1000).
                                         Transfer_Case{"resumed at 4 GiB + 1000", 0, (curl_off_t{1} << 32) + 1000, 0,
                                                       CURLE_BAD_DOWNLOAD_RESUME}));

}  // namespace
