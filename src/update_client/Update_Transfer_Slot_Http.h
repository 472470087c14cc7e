#pragma once
// Update_Transfer_Slot_Http: the check engine's transfer slot, the HTTP transfer slot
// (HTTP_Transfer_Slot.h) the file downloader uses too, with the engine's callbacks
// (Update_Manager_Support_Callbacks) and the engine's names in its log lines. HTTPS is always
// verified, against the authority file the update settings name
// (Update_Manager_URL_Builder::CCS_Trusted_CA_File) when there is one, else against the system's.
// Besides the connection's own idle time-out, a request that has not finished 30 s (probes) or
// 130 s after it was issued fails as timed out; that time-out is a timer of the slot's run loop, so
// it follows the loop's clock. An answer above kMaximum_Body_Bytes fails too. The response and
// progress events reach the engine through its Progress_Listener.
// Main thread only.

#include <cstddef>
#include <memory>

#include "foundation/RunLoop.h"
#include "update_client/HTTP_Transfer_Slot.h"
#include "update_client/Transfer_Slot_Owner.h"
#include "update_client/Update_Transfer_Slot.h"

namespace update_client {

class Update_Transfer_Slot_Http : public Update_Transfer_Slot, private Transfer_Slot_Owner {
 public:
  static constexpr std::size_t kMaximum_Body_Bytes = std::size_t(8) << 20;
  static constexpr std::uint32_t kMaximum_Retries = 2;

  explicit Update_Transfer_Slot_Http(fnd::RunLoop* loop = nullptr);
  ~Update_Transfer_Slot_Http() override;

  void Set_Progress_Listener(Progress_Listener* listener) override { listener_ = listener; }
  bool Issue_Shared_URL_Request(const std::string& url, bool short_Timeout, std::uint32_t activity) override;
  bool Poll_Transfer_State_Probably_Completed() const override { return slot_.Poll_Transfer_State_Probably_Completed(); }
  std::uint32_t Get_Transfer_State_Bit_Flags() const override { return slot_.Transfer_State(); }
  Other_Results_Rec Get_Other_Results_Rec() const override;
  const fnd::Bytes& Get_Transfer_Data() const override;
  bool Retry_IO_If_HTTPS_Redirect_Or_Timeout() override;
  Transfer_Retries_Record Get_Retries() const override;
  void Set_Retries(const Transfer_Retries_Record& retries) override;
  void Dispose_Transfer_Callbacks() override;
  bool Has_Connection() const override { return slot_.transfer_Callbacks.connection != nullptr; }
  void Abort_Transfer() override;

 private:
  // Transfer_Slot_Owner
  std::string Transfer_Owner_Name() const override { return "Update_Manager_Support"; }
  std::string Transfer_Queued_Line() const override { return "CCS XML Update_Manager_Support : I/O Queued (waiting for server)"; }
  // The engine starts its progress record itself before it issues.
  bool Initialize_Item_Progress_Bar(std::uint32_t, std::uint32_t) override { return true; }
  bool Reinitialize_Recieved_Data_Progress(std::uint32_t io_Slot, bool expected_Size_Valid, std::uint64_t expected_Size,
                                           const std::optional<std::string>& server_Filename) override;
  bool Set_Recieved_Data_Progress(std::uint32_t io_Slot, std::uint64_t new_Size, bool is_Final_Call,
                                  bool is_Final_Call_Receive_Status) override;
  std::optional<std::string> Transfer_Trusted_CA_File() const override;
  double Transfer_Timeout_Seconds(bool short_Timeout) const override;

  void Timed_Out();
  void Stop_Timeout();

  fnd::RunLoop* loop_;
  HTTP_Transfer_Slot slot_;
  Progress_Listener* listener_ = nullptr;
  std::shared_ptr<fnd::Timer> timeout_Timer_;
};

}  // namespace update_client
