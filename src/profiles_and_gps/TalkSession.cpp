/*
 * Keeps the running text of one peer conversation and turns incoming "name: value" lines into
 * drawer field updates. Outgoing text goes through the client, which the session uses but does not
 * own. Both directions append to the same conversation text and then call the change observer. The
 * window itself is handled by two program-wide callbacks, so the opener has to be installed before
 * Setup_Window runs for a window to appear.
 */
#include "profiles_and_gps/TalkSession.h"

#include <fmt/format.h>

#include <cmath>

#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/Drawer_Manager_Services.h"
#include "profiles_and_gps/NetClient.h"
#include "profiles_and_gps/Profiles_And_Gps_UI.h"

namespace pgs {

namespace {
std::function<void(TalkSession&)>& Window_Opener() {
  static std::function<void(TalkSession&)> opener;
  return opener;
}
std::function<void(TalkSession&)>& Window_Closer() {
  static std::function<void(TalkSession&)> closer;
  return closer;
}
}  // namespace

void TalkSession::Set_Window_Closer(std::function<void(TalkSession&)> closer) { Window_Closer() = std::move(closer); }

TalkSession::~TalkSession() {
  // The closer runs while the session's members still exist, so it can read them, but it must not
  // keep the reference.
  if (Window_Closer()) Window_Closer()(*this);
}

void TalkSession::Set_Window_Opener(std::function<void(TalkSession&)> opener) { Window_Opener() = std::move(opener); }

TalkSession::TalkSession(std::string peerName, NetClient* proxy) : m_peername(std::move(peerName)), m_proxy(proxy) {}

void TalkSession::Setup_Window(int offset) {
  windowTitle_ = "GPS Data Stream";
  windowOffset_ = offset;
  if (Window_Opener()) Window_Opener()(*this);
}

void TalkSession::Send_Message_Button(const std::string& text) {
  // A missing client and a failed delivery raise the same alert, and the text still joins the
  // conversation afterwards.
  if (!m_proxy || !m_proxy->Send_Message_to(text, m_peername)) {
    Profiles_And_Gps_UI::shared().displayAlert("Your Friend is Not Connected",
                                               fmt::format("{} is no longer connected.", m_peername));
  }
  conversation_ += "You: " + text + "\n";
  if (changed_) changed_();
}

void TalkSession::receiveMessage(const std::string& text) {
  if (text.empty()) return;
  conversation_ += m_peername + ": " + text + "\n";
  if (changed_) changed_();
  auto* role = app::Controller_Profiles_And_Gps();
  Drawer_Manager_Services* drawer = role ? role->Get_Dropdown_Drawer_Manager() : nullptr;
  // Without a drawer the message has already been recorded and announced; only the field updates
  // are left out.
  if (!drawer) return;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Each line splits at its first ": ", so "Latitude: 48.1" gives the name "Latitude" and the
    // value "48.1". Lines without the separator or with an empty half are skipped, and names must
    // match exactly, including case.
    size_t separator = line.find(": ");
    if (separator == std::string::npos) continue;
    std::string name = line.substr(0, separator);
    std::string value = line.substr(separator + 2);
    if (name.empty() || value.empty()) continue;
    if (name == "Longitude")
      drawer->Update_Textfield_Gps_Longitude_Data(value);
    else if (name == "Latitude")
      drawer->Update_Textfield_Gps_Latitude_Data(value);
    else if (name == "Timestamp")
      drawer->Update_Textfield_Gps_Timestamp_Data(value);
    else if (name == "Satellites")
      drawer->Update_Textfield_Gps_Satellites_Data(value);
    else if (name == "HEPE")
      drawer->Update_Textfield_Gps_HEPE_Data(value);
    else if (name == "Altitude") {
      double feet = fnd::doubleValue(value) * 3.2808399;
      // The cast drops the fraction: 100 metres is 328.08399 feet and shows "328 ft". The range
      // test comes first because casting a non-finite or too large double to long is undefined;
      // such values show as 0.
      long whole = std::isfinite(feet) && std::fabs(feet) < 9e18 ? static_cast<long>(feet) : 0;
      drawer->Update_Textfield_Gps_Altitude_Data(fmt::format("{} ft", whole));
    }
  }
}

}  // namespace pgs
