// libzip's functions as the program calls them, reaching the library through an On_Demand_Library:
// the program is not linked against libzip (and libbz2, which it brings), which is loaded when the
// first archive is opened (a skin installed, a package unpacked, a full update checked, the
// diagnostics archive written). None of that happens at a launch.
//
// When the library cannot be opened, or lacks a function, each call answers as the library does
// when it cannot do the work: no archive, file or source (NULL), -1 for the counts, indexes and
// operations, and ZIP_ER_INTERNAL as the error code, through zip_open's int* and the error objects
// of zip_get_error and zip_file_get_error. Internal error rather than ZIP_ER_OPEN or ZIP_ER_NOENT,
// which would say the archive's file is missing, or ZIP_ER_NOZIP, which would say it is damaged:
// the archive is as good as it was, it is the library that is not there. Every call but zip_open,
// zip_stat_init and zip_encryption_method_supported takes an archive, file, source or error the
// library made, so it finds the library open: what it can miss then is the function itself, in an
// older libzip.so.4 (one without the cancel callback writes the archive through to its end).
//
// zip_register_cancel_callback_with_state hands its callback, its state and the state's free
// function to the library as they are: the library calls them while it writes the archive.

#include <zip.h>

#include "platform/On_Demand_Library.h"

namespace {

platform::On_Demand_Library& Zip() {
  static platform::On_Demand_Library library("libzip.so.4");
  return library;
}

template <class Function>
Function Zip_Function(const char* name) {
  return Zip().Function_Named<Function>(name);
}

// The error of an archive or file the library cannot tell about.
zip_error_t* Unavailable_Error() {
  static thread_local zip_error_t error;
  error = zip_error_t{ZIP_ER_INTERNAL, 0, nullptr};
  return &error;
}

}  // namespace

extern "C" {

zip_t* zip_open(const char* path, int flags, int* error) {
  static const auto f = Zip_Function<zip_t* (*)(const char*, int, int*)>("zip_open");
  if (f) return f(path, flags, error);
  if (error) *error = ZIP_ER_INTERNAL;
  return nullptr;
}

int zip_close(zip_t* archive) {
  static const auto f = Zip_Function<int (*)(zip_t*)>("zip_close");
  return f ? f(archive) : -1;
}

void zip_discard(zip_t* archive) {
  if (!archive) return;  // nothing to discard: the library is not opened for it
  static const auto f = Zip_Function<void (*)(zip_t*)>("zip_discard");
  if (f) f(archive);
}

zip_error_t* zip_get_error(zip_t* archive) {
  static const auto f = Zip_Function<zip_error_t* (*)(zip_t*)>("zip_get_error");
  return f ? f(archive) : Unavailable_Error();
}

int zip_error_code_zip(const zip_error_t* error) {
  static const auto f = Zip_Function<int (*)(const zip_error_t*)>("zip_error_code_zip");
  if (f) return f(error);
  return error ? error->zip_err : ZIP_ER_INTERNAL;
}

int zip_set_default_password(zip_t* archive, const char* password) {
  static const auto f = Zip_Function<int (*)(zip_t*, const char*)>("zip_set_default_password");
  return f ? f(archive, password) : -1;
}

int zip_register_cancel_callback_with_state(zip_t* archive, zip_cancel_callback callback, void (*free_State)(void*),
                                            void* state) {
  static const auto f = Zip_Function<int (*)(zip_t*, zip_cancel_callback, void (*)(void*), void*)>(
      "zip_register_cancel_callback_with_state");
  return f ? f(archive, callback, free_State, state) : -1;
}

zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
  static const auto f = Zip_Function<zip_int64_t (*)(zip_t*, zip_flags_t)>("zip_get_num_entries");
  return f ? f(archive, flags) : -1;
}

const char* zip_get_name(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  static const auto f = Zip_Function<const char* (*)(zip_t*, zip_uint64_t, zip_flags_t)>("zip_get_name");
  return f ? f(archive, index, flags) : nullptr;
}

// Nothing of an entry is known yet, as the library sets a record up: nothing valid, no name, no
// index, no time, stored and not enciphered.
void zip_stat_init(zip_stat_t* stat) {
  static const auto f = Zip_Function<void (*)(zip_stat_t*)>("zip_stat_init");
  if (f) return f(stat);
  *stat = zip_stat_t{};
  stat->index = ZIP_UINT64_MAX;
  stat->mtime = static_cast<time_t>(-1);
  stat->comp_method = ZIP_CM_STORE;
  stat->encryption_method = ZIP_EM_NONE;
}

int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
  static const auto f = Zip_Function<int (*)(zip_t*, zip_uint64_t, zip_flags_t, zip_stat_t*)>("zip_stat_index");
  return f ? f(archive, index, flags, stat) : -1;
}

int zip_file_get_external_attributes(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* system,
                                     zip_uint32_t* attributes) {
  static const auto f = Zip_Function<int (*)(zip_t*, zip_uint64_t, zip_flags_t, zip_uint8_t*, zip_uint32_t*)>(
      "zip_file_get_external_attributes");
  return f ? f(archive, index, flags, system, attributes) : -1;
}

// No library, no cipher: only an entry that is not enciphered can be read or written.
int zip_encryption_method_supported(zip_uint16_t method, int encode) {
  static const auto f = Zip_Function<int (*)(zip_uint16_t, int)>("zip_encryption_method_supported");
  if (f) return f(method, encode);
  return method == ZIP_EM_NONE ? 1 : 0;
}

zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  static const auto f = Zip_Function<zip_file_t* (*)(zip_t*, zip_uint64_t, zip_flags_t)>("zip_fopen_index");
  return f ? f(archive, index, flags) : nullptr;
}

zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t bytes) {
  static const auto f = Zip_Function<zip_int64_t (*)(zip_file_t*, void*, zip_uint64_t)>("zip_fread");
  return f ? f(file, buffer, bytes) : -1;
}

zip_error_t* zip_file_get_error(zip_file_t* file) {
  static const auto f = Zip_Function<zip_error_t* (*)(zip_file_t*)>("zip_file_get_error");
  return f ? f(file) : Unavailable_Error();
}

int zip_fclose(zip_file_t* file) {
  static const auto f = Zip_Function<int (*)(zip_file_t*)>("zip_fclose");
  return f ? f(file) : ZIP_ER_INTERNAL;
}

zip_source_t* zip_source_buffer(zip_t* archive, const void* data, zip_uint64_t length, int free_Data) {
  static const auto f = Zip_Function<zip_source_t* (*)(zip_t*, const void*, zip_uint64_t, int)>("zip_source_buffer");
  return f ? f(archive, data, length, free_Data) : nullptr;
}

void zip_source_free(zip_source_t* source) {
  if (!source) return;  // nothing to free: the library is not opened for it
  static const auto f = Zip_Function<void (*)(zip_source_t*)>("zip_source_free");
  if (f) f(source);
}

zip_int64_t zip_file_add(zip_t* archive, const char* name, zip_source_t* source, zip_flags_t flags) {
  static const auto f = Zip_Function<zip_int64_t (*)(zip_t*, const char*, zip_source_t*, zip_flags_t)>("zip_file_add");
  return f ? f(archive, name, source, flags) : -1;
}

int zip_file_set_encryption(zip_t* archive, zip_uint64_t index, zip_uint16_t method, const char* password) {
  static const auto f = Zip_Function<int (*)(zip_t*, zip_uint64_t, zip_uint16_t, const char*)>("zip_file_set_encryption");
  return f ? f(archive, index, method, password) : -1;
}

}  // extern "C"
