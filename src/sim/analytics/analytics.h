#pragma once
// analytics: the usage-analytics library's C interface (libanalytics.so in the application bundle's
// Frameworks folder). A caller opens a session with analytics_initialize, records events made of
// named and unnamed values, objects and arrays, and asks for an upload of what was recorded.
//
// Recording. analytics_event_begin opens an event; values named with a key belong to the innermost
// open event or object, unnamed values to the innermost open array; analytics_event_end closes the
// event and appends it, as one JSON line, to the event log file of the session. Nothing is kept
// for an event that is never ended.
//
// Uploading. analytics_send starts an upload of the event log file on a thread of the library:
// one HTTPS POST of the file's lines (application/x-ndjson) to the session's URL, the server
// verified against the certificate file (or the system's authorities when none is given). The
// observers of "size" (total bytes), "progress" (bytes sent, bytes per second) and then "complete"
// or "error" (curl result code, or the HTTP status for an answer other than 2xx) are called on
// that thread. Uploaded lines leave the file; lines recorded during the upload stay.
// Only the recorded events and the application identifier and version leave the machine.
//
// Every call but analytics_initialize takes the session handle first and answers a status, 0 for
// success. Calls may come from any thread.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ANALYTICS_API __attribute__((visibility("default")))

typedef struct analytics_parms {
  char analytics_url[2000];       // absolute https URL of the collecting server
  char event_log_path[260];       // file of recorded events
  char unique_id_file_path[260];  // file in which the library keeps its identity
  char unique_id[40];             // identifier to use instead of the one in that file
  char application_id[100];
  char application_version[50];
  char certificate_file[260];     // PEM authorities that the server's certificate must chain to
} analytics_parms;

typedef struct analytics_session* analytics_handle;

// callback(context, integer value, double value)
typedef void (*analytics_observer)(void* context, int32_t value, double number);

enum {
  ANALYTICS_OK = 0,
  ANALYTICS_NO_SESSION = 101,
  ANALYTICS_NO_OPEN_CONTAINER = 102,
  ANALYTICS_WRONG_CONTAINER = 103,
  ANALYTICS_INVALID_ARGUMENT = 104,
  ANALYTICS_FILE_ERROR = 105,
  ANALYTICS_BUSY = 106,
  ANALYTICS_BAD_URL = 107,
  ANALYTICS_UNKNOWN_PROPERTY = 108,
  ANALYTICS_NOTHING_TO_SEND = 109,
};

#define analytics_event_complete "complete"
#define analytics_event_error "error"
#define analytics_event_size "size"
#define analytics_event_progress "progress"

// The session, or null when `parms` is null or names no URL.
ANALYTICS_API analytics_handle analytics_initialize(const analytics_parms* parms);
// Waits for a running upload and ends the session.
ANALYTICS_API int32_t analytics_shutdown(analytics_handle handle);
// The value of one of the library's own properties ("os_name", "os_ver", "mfg", "model", "bios",
// "arch", "cpu", "cpu_clock", "ram_total", "ram_free", "hd_total", "hd_free", "vm_total",
// "vm_free", "cpu_usage", "uuid", "tz") as text, cut to `max_length` bytes and always ended by a
// zero byte (the buffer holds max_length + 1 bytes).
ANALYTICS_API int32_t analytics_property_get(analytics_handle handle, const char* key, char* buffer, int32_t max_length);
// Records a property's value under its key.
ANALYTICS_API int32_t analytics_property_add(analytics_handle handle, const char* key);
ANALYTICS_API int32_t analytics_observer_add(analytics_handle handle, const char* event, analytics_observer callback,
                                             void* context);
ANALYTICS_API int32_t analytics_event_begin(analytics_handle handle, const char* name);
ANALYTICS_API int32_t analytics_event_end(analytics_handle handle);
// `flags` must be 0.
ANALYTICS_API int32_t analytics_send(analytics_handle handle, int32_t flags);
ANALYTICS_API int32_t analytics_name_string_add(analytics_handle handle, const char* key, const char* value);
ANALYTICS_API int32_t analytics_string_add(analytics_handle handle, const char* value);
ANALYTICS_API int32_t analytics_name_int32_add(analytics_handle handle, const char* key, int32_t value);
ANALYTICS_API int32_t analytics_int32_add(analytics_handle handle, int32_t value);
ANALYTICS_API int32_t analytics_name_int64_add(analytics_handle handle, const char* key, int64_t value);
ANALYTICS_API int32_t analytics_int64_add(analytics_handle handle, int64_t value);
ANALYTICS_API int32_t analytics_name_bool_add(analytics_handle handle, const char* key, int32_t value);
ANALYTICS_API int32_t analytics_bool_add(analytics_handle handle, int32_t value);
ANALYTICS_API int32_t analytics_name_float64_add(analytics_handle handle, const char* key, double value);
ANALYTICS_API int32_t analytics_float64_add(analytics_handle handle, double value);
ANALYTICS_API int32_t analytics_name_object_begin(analytics_handle handle, const char* key);
ANALYTICS_API int32_t analytics_object_begin(analytics_handle handle);
ANALYTICS_API int32_t analytics_object_end(analytics_handle handle);
ANALYTICS_API int32_t analytics_name_array_begin(analytics_handle handle, const char* key);
ANALYTICS_API int32_t analytics_array_begin(analytics_handle handle);
ANALYTICS_API int32_t analytics_array_end(analytics_handle handle);
// The last value recorded, as text, like analytics_property_get.
ANALYTICS_API int32_t analytics_log_get(analytics_handle handle, char* buffer, int32_t max_length);

#ifdef __cplusplus
}
#endif
