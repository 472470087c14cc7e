#pragma once
// TalkSession: the conversation with one peer of the GPS data stream. It keeps the conversation's
// text, sends what the user typed to the peer, and feeds the position lines the peer sends
// ("Longitude: ...", "Latitude: ...", "Timestamp: ...", "Satellites: ...", "HEPE: ...",
// "Altitude: <metres>") into the launch drawer's GPS fields. The conversation window that shows
// it is built by the GPS windows. Main thread only.

#include <functional>
#include <string>

namespace pgs {

class NetClient;

class TalkSession {
 public:
  // `initWithPeerName:proxy:`.
  TalkSession(std::string peerName, NetClient* proxy);
  ~TalkSession();
  TalkSession(const TalkSession&) = delete;
  TalkSession& operator=(const TalkSession&) = delete;

  // `Setup_Window:withOffset:`: titles the window "GPS Data Stream" and places it `offset` steps
  // down and right.
  void Setup_Window(int offset);
  // `Send_Message_Button:`: sends `text` to the peer and shows "You: " and the text; when the peer
  // is gone the alert "Your Friend is Not Connected" tells the user.
  void Send_Message_Button(const std::string& text);
  // `closeWindow:` does nothing: the session lives as long as its client.
  void closeWindow() {}
  // `receiveMessage:`: shows the text and hands the position lines to the drawer.
  void receiveMessage(const std::string& text);

  // Called after the conversation has changed (its window shows it again); may be empty.
  void Set_Change_Observer(std::function<void()> observer) { changed_ = std::move(observer); }
  // Called with every session whose window is set up (the program opens the conversation window).
  static void Set_Window_Opener(std::function<void(TalkSession&)> opener);
  // Called with every session as it ends (its window goes with it).
  static void Set_Window_Closer(std::function<void(TalkSession&)> closer);
  const std::string& Peer_Name() const { return m_peername; }
  const std::string& Conversation() const { return conversation_; }
  const std::string& Window_Title() const { return windowTitle_; }
  int Window_Offset() const { return windowOffset_; }

 private:
  std::string m_peername;
  NetClient* m_proxy;
  std::string conversation_;
  std::string windowTitle_;
  int windowOffset_ = 0;
  std::function<void()> changed_;
};

}  // namespace pgs
