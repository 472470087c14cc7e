#pragma once
// The file downloader's copy of the transfer callbacks: failure details are logged with stand-in
// texts where the error lacks them, and nothing else differs.

#include "update_client/Transfer_Callbacks.h"

namespace update_client {

class Update_Manager_Downloader_Callbacks : public Transfer_Callbacks {
 public:
  using Transfer_Callbacks::Transfer_Callbacks;

 protected:
  void Log_Failure_Details(const HTTP_Transfer_Error& error) override;
};

}  // namespace update_client
