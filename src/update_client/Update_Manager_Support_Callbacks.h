#pragma once
// The check engine's copy of the transfer callbacks: the failure details go to the debug log with
// the buffer flushed after each, together with the error's details as a whole and, when the
// process may open few files, its open-file limit. Nothing else differs from the downloader's copy.

#include "update_client/Transfer_Callbacks.h"

namespace update_client {

class Update_Manager_Support_Callbacks : public Transfer_Callbacks {
 public:
  using Transfer_Callbacks::Transfer_Callbacks;

 protected:
  void Log_Failure_Details(const HTTP_Transfer_Error& error) override;
};

}  // namespace update_client
