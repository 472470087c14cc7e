#pragma once
// HTTP_Transfer_Connection: one asynchronous HTTP(S) GET over libcurl's multi interface, driven by a
// run loop (its sockets are fd sources and its time-outs one-shot timers of the loop, in the common
// modes); nothing blocks and nothing polls. It takes the place of the platform's URL connection and
// delivers the same six events, in the same order, on the loop's thread:
//   Will_Send_Request   before the first request (no redirect status) and before following every
//                       redirect (with the redirect's status); answering false blocks the redirect,
//                       and the connection then finishes with the redirect response as its final one
//   Did_Receive_Response  status, expected length (-1 when not given), the file name the response
//                       suggests (Content-Disposition, else the URL's last path component), and
//                       where the body continues (0 for a whole body; see resuming below)
//   Did_Receive_Data    each piece of the body
//   Will_Cache_Response before a finish with a 2xx status (the answer is ignored: nothing is cached)
//   Did_Fail            an error with the platform's URL error codes (below)
//   Did_Finish_Loading
// Requests always reload from the server ("Cache-Control: no-cache"); the time-out is an idle
// time-out like the platform's: connecting, or no byte for that many seconds, fails with -1001.
// Resuming: a request with `resume_From` asks only for the bytes from there on ("Range: bytes=N-",
// with "If-Range" when the earlier answer named a validator). A 206 answer whose Content-Range
// starts there continues the body: the response event gives its status, the whole length and
// `continues_At` = N. Any other answer is a whole body (continues_At 0): a server that ignores the
// range sends the file from its start; an answer whose range does not fit (416, or a 206 elsewhere)
// is asked for again whole, without a range.
// Only http and https URLs are fetched and followed. The server's certificate is always verified:
// against the CA file given, else the system's store.
//
// Error codes (domain "NSURLErrorDomain"): -999 cancelled, -1001 timed out, -1002 unsupported URL,
// -1003 host not found, -1004 cannot connect, -1005 connection lost, -1007 too many redirects,
// -1200 secure connection failed, -1201 certificate expired, -1202 certificate untrusted, -1203
// unknown root, -1204 certificate not yet valid, -1 anything else.
//
// Main thread (the loop's thread) only. Destroying the object cancels a running transfer without
// further events; the delegate may destroy it from inside an event.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Bytes.h"
#include "foundation/RunLoop.h"

namespace update_client {

struct HTTP_Transfer_Error {
  std::string domain = "NSURLErrorDomain";
  int code = -1;
  std::string localized_Description;
  std::string failing_URL;
};

class HTTP_Transfer_Connection_Delegate {
 public:
  virtual ~HTTP_Transfer_Connection_Delegate() = default;
  // `redirect_Status` is empty for the initial request.
  virtual bool Will_Send_Request(const std::string& url, std::optional<int> redirect_Status,
                                 const std::string& redirect_Location) = 0;
  virtual void Did_Receive_Response(int status, std::int64_t expected_Length, const std::string& suggested_Filename,
                                    std::uint64_t continues_At) = 0;
  virtual void Did_Receive_Data(const std::uint8_t* bytes, std::size_t length) = 0;
  virtual void Will_Cache_Response() = 0;
  virtual void Did_Fail(const HTTP_Transfer_Error& error) = 0;
  virtual void Did_Finish_Loading() = 0;
};

class HTTP_Transfer_Connection {
 public:
  struct Request {
    std::string url;
    double timeout_Seconds = 130.0;
    std::optional<std::string> trusted_CA_File;
    std::uint64_t resume_From = 0;                 // 0: the whole body
    std::optional<std::string> resume_Validator;  // ETag or Last-Modified of the earlier answer
  };

  // Starts at once; nullptr when the request cannot be made (the URL is not http or https, or
  // libcurl refuses). `delegate` must outlive the connection or destroy it. The first start in a
  // process has libcurl opened and set up by a thread of its own (several milliseconds the loop's
  // thread is not held for): Will_Send_Request comes at once as always, the request goes out from
  // a later pass, and a libcurl that then cannot be used fails the transfer (-1) through Did_Fail.
  static std::unique_ptr<HTTP_Transfer_Connection> Start(const Request& request,
                                                         HTTP_Transfer_Connection_Delegate* delegate,
                                                         fnd::RunLoop* loop = nullptr);
  ~HTTP_Transfer_Connection();
  HTTP_Transfer_Connection(const HTTP_Transfer_Connection&) = delete;
  HTTP_Transfer_Connection& operator=(const HTTP_Transfer_Connection&) = delete;

  // Stops the transfer; no further event is delivered.
  void Cancel();
  bool Is_Running() const;
  const std::string& Current_URL() const;
  // The validator of the latest answer, for resuming it later: its strong ETag, else its
  // Last-Modified; nullopt when it named neither.
  std::optional<std::string> Validator() const;

  struct Impl;

 private:
  HTTP_Transfer_Connection() = default;
  std::unique_ptr<Impl> impl_;
};

}  // namespace update_client
