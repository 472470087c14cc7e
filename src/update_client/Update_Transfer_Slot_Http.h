#pragma once
// Update_Transfer_Slot_Http: the check engine's transfer slot over libcurl. The GET runs on a
// short-lived worker thread and reports back to the slot's run loop; the time-out is a timer of
// that run loop, so it follows the loop's clock. HTTPS is always verified, against the authority
// file the update settings name (Update_Manager_URL_Builder::CCS_Trusted_CA_File) when there is one,
// else against the system's. Every complete HTTP response counts as a finished load, whatever its
// status; failures are connection, TLS and time-out failures, and bodies above kMaximum_Body_Bytes.
// Main thread only (the worker touches nothing of the slot).

#include <cstddef>
#include <memory>

#include "foundation/RunLoop.h"
#include "update_client/Update_Transfer_Slot.h"

namespace update_client {

class Update_Transfer_Slot_Http : public Update_Transfer_Slot {
 public:
  static constexpr std::size_t kMaximum_Body_Bytes = std::size_t(8) << 20;
  static constexpr std::uint32_t kMaximum_Retries = 2;

  explicit Update_Transfer_Slot_Http(fnd::RunLoop* loop = nullptr);
  ~Update_Transfer_Slot_Http() override;

  void Set_Progress_Listener(Progress_Listener* listener) override { listener_ = listener; }
  bool Issue_Shared_URL_Request(const std::string& url, bool short_Timeout, std::uint32_t activity) override;
  bool Poll_Transfer_State_Probably_Completed() const override;
  std::uint32_t Get_Transfer_State_Bit_Flags() const override { return transfer_State_; }
  Other_Results_Rec Get_Other_Results_Rec() const override { return other_Results_; }
  const fnd::Bytes& Get_Transfer_Data() const override { return transfer_Data_; }
  bool Retry_IO_If_HTTPS_Redirect_Or_Timeout() override;
  Transfer_Retries_Record Get_Retries() const override { return retries_; }
  void Set_Retries(const Transfer_Retries_Record& retries) override { retries_ = retries; }
  void Dispose_Transfer_Callbacks() override;
  bool Has_Connection() const override { return static_cast<bool>(connection_); }
  void Abort_Transfer() override;

  // The worker's shared state (Update_Transfer_Slot_Http.cpp).
  struct Connection;

 private:
  void Finished(const std::shared_ptr<Connection>& connection);
  void Complete(bool good);
  void Drop_Connection();

  fnd::RunLoop* loop_;
  Progress_Listener* listener_ = nullptr;
  std::shared_ptr<Connection> connection_;
  std::shared_ptr<fnd::Timer> timeout_Timer_;
  std::uint32_t transfer_State_ = 0;
  Other_Results_Rec other_Results_;
  Transfer_Retries_Record retries_;
  fnd::Bytes transfer_Data_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace update_client
