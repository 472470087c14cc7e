// Libraries opened at their first use: asking whether one is loaded does not load it, its first
// function does; what cannot be found is a null answer with the reason; the library's set-up hook
// runs once, before any function is handed out. A library closed when unused stays open while one
// of its objects lives or a call into it is under way, leaves the process when closed, and is
// opened again by its next call; closed after a while unused, it waits for its last object. And
// libcurl through its on-demand stand-ins: each kind of option value (long, pointer, function
// pointer, curl_off_t) reaches the library intact, and a transfer after libcurl was closed works
// as the first did. And libzip through its stand-ins: an archive written (plain or enciphered) reads
// back entry by entry, a wrong or missing password is the library's error, and the cancel callback
// with its state reaches the library that writes.

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/On_Demand_Library.h"
#include "platform/on_demand/On_Demand_Curl.h"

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

// --- closing when unused

int g_Closing_Calls = 0;

using Library = platform::On_Demand_Library;
using Make_Compressor = void* (*)(int);
using Free_Compressor = void (*)(void*);

// A compressor of the library made (and held) or freed (and released) in one call.
void* Make_One(Library& library, Library::Cached_Function& make) {
  Library::Call call(library);
  const auto f = call.Function_Of<Make_Compressor>(make);
  void* compressor = f ? f(6) : nullptr;
  if (compressor) call.Hold();
  return compressor;
}

void Free_One(Library& library, Library::Cached_Function& dispose, void* compressor) {
  Library::Call call(library);
  const auto f = call.Function_Of<Free_Compressor>(dispose);
  if (!f) return;
  f(compressor);
  call.Release();
}

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "not so: %s\n", what);
  std::_Exit(1);
}

// Each in a process of its own, as the library closed is one this program does not load otherwise.
TEST(OnDemandLibrary, AClosedLibraryLeavesTheProcessOnlyWhenUnusedAndItsNextCallOpensItAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        g_Closing_Calls = 0;
        // Closed by hand here: the wait for it is an hour.
        Library library(kUnopened_Library, nullptr, [](void*) { ++g_Closing_Calls; }, 3600);
        Library::Cached_Function make("libdeflate_alloc_compressor");
        Library::Cached_Function dispose("libdeflate_free_compressor");
        Check(library.Close_If_Unused(), "a library never opened counts as closed");
        void* compressor = Make_One(library, make);
        Check(compressor != nullptr, "its object is made");
        Check(In_Process(kUnopened_Library), "the library is in the process");
        Check(!library.Close_If_Unused(), "it stays open while its object lives");
        {
          Library::Call call(library);
          Check(call.Function_Of<Make_Compressor>(make) != nullptr, "a call finds its function");
          Check(!library.Close_If_Unused(), "it stays open while a call is under way");
        }
        Free_One(library, dispose, compressor);
        Check(g_Closing_Calls == 0, "nothing is closed before it is asked for");
        {
          Library::Call call(library);
          Check(!library.Close_If_Unused(), "a call keeps it open with no object alive");
        }
        Check(library.Close_If_Unused(), "unused, it closes");
        Check(g_Closing_Calls == 1, "its closing hook ran once");
        Check(!library.Is_Open() && !In_Process(kUnopened_Library), "it is out of the process");
        // The functions are found again in the library as opened anew.
        compressor = Make_One(library, make);
        Check(compressor != nullptr, "the next call opens it again");
        Check(library.Is_Open() && In_Process(kUnopened_Library), "it is back in the process");
        Free_One(library, dispose, compressor);
        Check(library.Close_If_Unused() && g_Closing_Calls == 2, "and closes again");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(OnDemandLibrary, ALibraryClosedAfterAWhileUnusedWaitsForItsLastObject) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Library library(kUnopened_Library, nullptr, nullptr, 0.05);
        Library::Cached_Function make("libdeflate_alloc_compressor");
        Library::Cached_Function dispose("libdeflate_free_compressor");
        void* first = Make_One(library, make);
        void* second = Make_One(library, make);
        Check(first && second, "two objects are made");
        Free_One(library, dispose, first);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Check(library.Is_Open() && In_Process(kUnopened_Library), "one object left keeps the library open");
        Free_One(library, dispose, second);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (library.Is_Open() && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Check(!library.Is_Open() && !In_Process(kUnopened_Library), "the last object's end closes it after the while");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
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

// The file transferred whole, through the stand-ins; the transfer's result.
CURLcode Transfer_File(const std::filesystem::path& file, std::string& received) {
  CURL* curl = curl_easy_init();
  if (!curl) return CURLE_FAILED_INIT;
  const std::string url = "file://" + file.string();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return result;
}

TEST(OnDemandCurlLibrary, ATransferAfterTheLibraryWasClosedWorksAsTheFirstDid) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string content(5000, 'x');
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("airdeck-on-demand-curl-closed-" + std::to_string(::getpid()));
        std::ofstream(file) << content;
        Check(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK, "the library is set up");
        std::string first;
        Check(Transfer_File(file, first) == CURLE_OK && first == content, "the first transfer brings the file");
        const char* text = curl_easy_strerror(CURLE_COULDNT_CONNECT);
        const std::string text_Before = text;
        Check(platform::Close_Curl_Library_If_Unused(), "with no handle alive the library closes");
        Check(!platform::Curl_Library_Is_Open() && !In_Process("libcurl.so.4"), "libcurl is out of the process");
        Check(text_Before == text, "a text it gave outlasts it");
        std::string second;
        Check(Transfer_File(file, second) == CURLE_OK && second == content, "the next transfer brings the file");
        Check(platform::Curl_Library_Is_Open() && In_Process("libcurl.so.4"), "libcurl is back");
        std::filesystem::remove(file);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A program that sets libcurl up at its start and transfers now and then: the set-up alone does
// not keep the library in the process.
TEST(OnDemandCurlLibrary, TheSetUpAloneLeavesTheLibraryToCloseWhenUnused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Check(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK, "the library is set up");
        Check(platform::Curl_Library_Is_Open(), "the set-up opens it");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (platform::Curl_Library_Is_Open() && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Check(!platform::Curl_Library_Is_Open() && !In_Process("libcurl.so.4"), "unused, it leaves the process");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, OnDemandCurl,
                         testing::Values(Transfer_Case{"whole file", 0, 0, 4096}, Transfer_Case{"head only", 1, 0, 0},
                                         Transfer_Case{"resumed at 1000", 0, 1000, 3096},
                                         // Beyond the file's end only when the whole 64-bit value arrives
                                         // (cut to 32 bits it would resume at 1000).
                                         Transfer_Case{"resumed at 4 GiB + 1000", 0, (curl_off_t{1} << 32) + 1000, 0,
                                                       CURLE_BAD_DOWNLOAD_RESUME}));

// --- libzip through the stand-ins (this program is not linked against libzip: every call below
// reaches it through them)

struct Zip_Entry {
  std::string name;
  std::string content;
};

const std::vector<Zip_Entry>& Zip_Entries() {
  static const std::vector<Zip_Entry> entries = [] {
    std::string big;  // several reads' worth, compressed poorly
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < 300 * 1024; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      big += static_cast<char>(x);
    }
    return std::vector<Zip_Entry>{{"Diagnostics.txt", "connected 12:04:05\n"},
                                  {"Profiles.xml.rc4", big},
                                  {"Journal \xC3\xA4\xC3\xB6.txt", ""}};
  }();
  return entries;
}

// What the cancel callback was asked and answers.
struct Cancel_State {
  bool stop = false;
  int calls = 0;
  zip_t* archive = nullptr;
};

int Cancel_Asked(zip_t* archive, void* state) {
  auto* s = static_cast<Cancel_State*>(state);
  ++s->calls;
  s->archive = archive;
  return s->stop ? 1 : 0;
}

struct Zip_Case {
  const char* name;
  const char* write_Password;  // nullptr: not enciphered
  const char* read_Password;   // nullptr: none set
  int read_Error;              // ZIP_ER_OK: every entry reads back
  bool stop_Writing = false;   // the cancel callback answers stop
};

class OnDemandZip : public testing::TestWithParam<Zip_Case> {};

TEST_P(OnDemandZip, AnArchiveWrittenReadsBackThroughTheStandIns) {
  const Zip_Case& c = GetParam();
  Dl_info stand_In{}, program{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&zip_open), &stand_In), 0);
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&Cancel_Asked), &program), 0);
  ASSERT_EQ(stand_In.dli_fbase, program.dli_fbase) << "zip_open is " << stand_In.dli_fname << "'s, not the stand-in";

  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("airdeck-on-demand-zip-" + std::to_string(::getpid()) + ".zip");
  std::filesystem::remove(path);
  int error = ZIP_ER_OK;
  zip_t* writing = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(writing, nullptr) << error;
  Cancel_State cancel;
  cancel.stop = c.stop_Writing;
  ASSERT_EQ(zip_register_cancel_callback_with_state(writing, Cancel_Asked, nullptr, &cancel), 0);
  for (const Zip_Entry& e : Zip_Entries()) {
    zip_source_t* source = zip_source_buffer(writing, e.content.data(), e.content.size(), 0);
    ASSERT_NE(source, nullptr);
    const zip_int64_t index = zip_file_add(writing, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << e.name;
    if (c.write_Password) ASSERT_EQ(zip_file_set_encryption(writing, zip_uint64_t(index), ZIP_EM_AES_256, c.write_Password), 0);
  }
  // A name given twice is refused, and its source stays the caller's to free.
  zip_source_t* again = zip_source_buffer(writing, "x", 1, 0);
  EXPECT_EQ(zip_file_add(writing, Zip_Entries().front().name.c_str(), again, 0), -1);
  EXPECT_EQ(zip_error_code_zip(zip_get_error(writing)), ZIP_ER_EXISTS);
  zip_source_free(again);
  const int closed = zip_close(writing);
  EXPECT_GT(cancel.calls, 0) << "the library asked the callback while it wrote";
  EXPECT_EQ(cancel.archive, writing);
  if (c.stop_Writing) {
    EXPECT_EQ(closed, -1);
    EXPECT_EQ(zip_error_code_zip(zip_get_error(writing)), ZIP_ER_CANCELLED);
    zip_discard(writing);
    EXPECT_FALSE(std::filesystem::exists(path));
    return;
  }
  ASSERT_EQ(closed, 0);

  zip_t* reading = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(reading, nullptr) << error;
  if (c.read_Password) ASSERT_EQ(zip_set_default_password(reading, c.read_Password), 0);
  ASSERT_EQ(zip_get_num_entries(reading, 0), zip_int64_t(Zip_Entries().size()));
  for (zip_uint64_t i = 0; i < Zip_Entries().size(); ++i) {
    const Zip_Entry& e = Zip_Entries()[i];
    zip_stat_t st;
    zip_stat_init(&st);
    ASSERT_EQ(zip_stat_index(reading, i, ZIP_FL_ENC_GUESS, &st), 0);
    ASSERT_TRUE((st.valid & ZIP_STAT_NAME) && (st.valid & ZIP_STAT_SIZE));
    EXPECT_EQ(std::string(st.name), e.name);
    EXPECT_EQ(std::string(zip_get_name(reading, i, 0)), e.name);
    EXPECT_EQ(st.size, e.content.size()) << e.name;
    EXPECT_EQ(st.encryption_method, c.write_Password ? ZIP_EM_AES_256 : ZIP_EM_NONE) << e.name;
    EXPECT_EQ(zip_encryption_method_supported(st.encryption_method, 0), 1);
    zip_uint8_t system = 0xff;
    zip_uint32_t attributes = 0;
    ASSERT_EQ(zip_file_get_external_attributes(reading, i, 0, &system, &attributes), 0);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    EXPECT_TRUE(S_ISREG(attributes >> 16)) << std::oct << attributes;
    zip_file_t* file = zip_fopen_index(reading, i, 0);
    if (c.read_Error != ZIP_ER_OK) {
      EXPECT_EQ(file, nullptr) << e.name;
      EXPECT_EQ(zip_error_code_zip(zip_get_error(reading)), c.read_Error) << e.name;
      if (file) zip_fclose(file);
      continue;
    }
    ASSERT_NE(file, nullptr) << e.name << ": " << zip_error_code_zip(zip_get_error(reading));
    std::string content;
    std::vector<char> chunk(64 * 1024);
    zip_int64_t n;
    while ((n = zip_fread(file, chunk.data(), chunk.size())) > 0) content.append(chunk.data(), std::size_t(n));
    EXPECT_EQ(n, 0) << zip_error_code_zip(zip_file_get_error(file));
    EXPECT_EQ(content, e.content) << e.name;
    EXPECT_EQ(zip_fclose(file), 0);
  }
  zip_discard(reading);
  std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnDemandZip,
                         testing::Values(Zip_Case{"plain", nullptr, nullptr, ZIP_ER_OK},
                                         Zip_Case{"enciphered", "s3cret", "s3cret", ZIP_ER_OK},
                                         Zip_Case{"wrong password", "s3cret", "other", ZIP_ER_WRONGPASSWD},
                                         Zip_Case{"no password", "s3cret", nullptr, ZIP_ER_NOPASSWD},
                                         Zip_Case{"cancelled while written", nullptr, nullptr, ZIP_ER_OK, true}),
                         [](const testing::TestParamInfo<Zip_Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

}  // namespace
