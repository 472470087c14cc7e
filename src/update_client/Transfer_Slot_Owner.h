#pragma once
// What an HTTP transfer slot asks of its owner (the check engine or the file downloader): its
// name for the log lines, the progress operations of its own copy, and where lines go.

#include <cstdint>
#include <optional>
#include <string>

namespace update_client {

class Transfer_Slot_Owner {
 public:
  virtual ~Transfer_Slot_Owner() = default;
  // "Update_Manager_Downloader" or "Update_Manager_Support".
  virtual std::string Transfer_Owner_Name() const = 0;
  // The queued log text ("... : I/O Queued (waiting)").
  virtual std::string Transfer_Queued_Line() const = 0;
  virtual bool Initialize_Item_Progress_Bar(std::uint32_t io_Slot, std::uint32_t url_Activity) = 0;
  virtual bool Reinitialize_Recieved_Data_Progress(std::uint32_t io_Slot, bool expected_Size_Valid,
                                                   std::uint64_t expected_Size,
                                                   const std::optional<std::string>& server_Filename) = 0;
  virtual bool Set_Recieved_Data_Progress(std::uint32_t io_Slot, std::uint64_t new_Size, bool is_Final_Call,
                                          bool is_Final_Call_Receive_Status) = 0;
  // The CA file the server's certificate is checked against; nullopt: the system's store.
  virtual std::optional<std::string> Transfer_Trusted_CA_File() const = 0;
  // The idle time-out of a request: 30 s for the short (probe) flag, 130 s otherwise.
  virtual double Transfer_Timeout_Seconds(bool short_Timeout) const = 0;
};

}  // namespace update_client
