// A simulated Corlind 3G card on the master side of a pseudo-terminal. It speaks the framed
// diagnostic protocol, answers the start-up dialogue, every command and NV item from a state that
// tests script, and can delay, drop or corrupt replies and send events and log packets unasked.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

struct Card_State {
  // Identity (version and device-information replies).
  uint8_t model = 172;
  uint16_t firmware = 140;
  std::string mobile_model = "Corlind 3G";
  std::string model_name = "FLUXV727";
  uint16_t info_value = 0;
  uint32_t esn = 0x8A1B2C3D;
  std::string spc = "000000";

  // Records answered as they are.
  std::array<uint8_t, 47> status{};
  std::array<uint8_t, 43> snapshot{};
  std::array<uint32_t, 10> cm_state{};
  std::array<uint8_t, 9> hdr_state{};
  std::array<uint16_t, 4> rssi{};
  std::array<uint8_t, 12> gain{};
  std::array<uint8_t, 213> pilot_sets{};
  std::array<uint32_t, 16> fer{};
  std::array<uint8_t, 35> status_snapshot{};
  uint32_t build_value1 = 0, build_value2 = 0;
  std::string build_text1 = "B1", build_text2 = "B2";
  uint8_t ext_msg_result = 1;
  std::array<uint8_t, 13> nv_backup{};
  Bytes factory_restore_body;  // bytes after the head; empty: no reply body
  std::array<uint8_t, 256> iota{};
  std::array<uint8_t, 8> oma{};
  uint32_t temperature = 0;
  uint16_t prl_version = 0;
  std::array<uint8_t, 20> network_time{};
  uint8_t eri_status = 0;
  uint16_t eri_error = 0;
  std::array<uint8_t, 87> eri{};
  uint32_t eri_write_result = 0;
  Bytes eri_written;
  uint8_t led_state = 0;  // 1: off
  uint8_t led_ctl_result = 1;
  std::array<uint8_t, 4> lock_code{{'1', '2', '3', '4'}};
  uint8_t lock_result = 1;
  std::map<uint8_t, std::pair<uint8_t, uint8_t>> port_filters;
  std::array<uint8_t, 6> password_set{};
  uint8_t program_password_result = 1;
  uint8_t temp_result = 1;
  uint8_t prl_write_status = 1;
  Bytes prl_written;
  int mode_echo = -1;  // -1: echo the requested mode
  uint16_t operating_mode = 0;

  // GPS engine (subsystem 13). The position is laid out in the dialect of the card's model.
  struct GPS_Fix {
    int32_t latitude = 0, longitude = 0;
    uint32_t time = 0;
    uint8_t angle = 0, along = 0, perp = 0, vvel_valid = 0;
    uint32_t flags = 0;
    uint16_t altitude = 0, heading = 0, velocity_hor = 0;
    int8_t velocity_ver = 0;
    uint8_t uncertainty_vertical = 0;
    uint32_t further = 0;
  } gps_fix;
  bool gps_position_body = true;       // false: the position reply is the echo only
  uint32_t gps_config_status = 0;      // reply status of a configuration
  uint32_t gps_config_value = 0;
  std::vector<std::pair<uint32_t, uint32_t>> gps_configs;  // words received
  uint32_t gps_session_value = 0;      // the value a start reports
  uint32_t gps_qsc_error = 0;          // model 119: non-zero refuses starts and positions
  bool gps_session_active = false;
  int gps_starts = 0, gps_ends = 0;

  // Message store (subsystem 14): the codec record of each stored message.
  struct SMS {
    uint32_t index;
    uint32_t tag;
    Bytes record;
  };
  std::vector<SMS> sms;
  uint32_t next_sms_index = 0;
  uint8_t sms_read_status = 0;   // non-zero refuses reads
  bool sms_wrong_log = false;    // a read answers with another log code
  int sms_declared_extra = 0;    // added to the log packet's declared length

  // NV items by (item, NAM or profile); missing items answer status 5.
  std::map<std::pair<uint16_t, uint8_t>, std::array<uint8_t, 128>> nv;
  std::map<uint16_t, uint16_t> nv_refused;  // item -> NV status for reads and writes

  // Masks.
  std::array<uint8_t, 113> log_mask{};
  uint32_t log_mask_status = 0;
  bool events_on = false;
  Bytes event_mask;
  uint8_t event_mask_status = 0;

  // Behaviour.
  std::map<uint32_t, uint8_t> error_reply;  // request key -> error reply byte
  std::map<uint32_t, int> delay_ms;         // request key -> delay before the reply
  std::set<uint32_t> silent;                // request keys never answered
  int drop_replies = 0;                     // the next n replies are not sent
  int corrupt_replies = 0;                  // the next n replies carry a bad FCS
  std::vector<size_t> write_chunks;         // split every reply into writes of these sizes
  // Consulted first: a reply payload, or nothing to use the built-in answer.
  std::function<std::optional<Bytes>(const Bytes&)> responder;
};

class Sim_Card {
 public:
  Sim_Card();
  ~Sim_Card();
  Sim_Card(const Sim_Card&) = delete;
  Sim_Card& operator=(const Sim_Card&) = delete;

  const std::string& device_path() const { return path_; }

  template <typename F>
  void script(F&& f) {
    std::lock_guard<std::mutex> g(mu_);
    f(state_);
  }

  // NV contents; nam is the NAM or profile index of per-NAM items.
  void set_nv(uint16_t item, const Bytes& data, uint8_t nam = 0);
  std::array<uint8_t, 128> nv(uint16_t item, uint8_t nam = 0);

  // Unasked traffic: a framed payload, or raw bytes as they are.
  void send_payload(const Bytes& payload, bool corrupt = false);
  void send_raw(const Bytes& bytes);

  // Requests received so far (unescaped payloads).
  std::vector<Bytes> requests();
  std::vector<Bytes> requests_with(uint32_t key);
  void clear_requests();
  bool wait_for_requests(size_t count, int timeout_ms);

  // The card disappears: the master side closes.
  void hang_up();

  // The card's GPS (NMEA) port: its path and sentences written to it.
  const std::string& gps_path() const { return gps_path_; }
  void send_nmea(const std::string& text);
  // Closes the GPS port's master side.
  void gps_hang_up();

  static uint32_t key(uint8_t cmd) { return cmd; }
  static uint32_t subsys_key(uint8_t subsys, uint16_t command) {
    return 0x4Bu | (static_cast<uint32_t>(subsys) << 8) | (static_cast<uint32_t>(command) << 16);
  }
  static uint32_t request_key(const Bytes& req);

  // Protocol helpers (an implementation of their own, used as the tests' oracle).
  static uint16_t fcs16(const uint8_t* p, size_t n);
  static Bytes frame(const Bytes& payload, bool corrupt = false);
  // One event of an event report: id, payload kind (0-3), payload (with kind 3 the data after
  // the length byte), short time stamp.
  static Bytes event(uint16_t id, int kind, const Bytes& payload, bool short_ts = false);
  static Bytes event_report(const std::vector<Bytes>& events);
  static Bytes log_packet(uint16_t code, const Bytes& log_payload);
  // Activation events: the one-byte form (0xA00) and the kind/value form (0xA02).
  static Bytes activation_byte(uint8_t b);
  static Bytes activation_report(uint8_t kind, uint32_t value);
  // An OMA-DM event (0xA0F): state, kind at 4, value at 8.
  static Bytes oma_report(uint8_t state, uint16_t kind, uint32_t value);

 private:
  void run();
  void handle(const Bytes& req);
  std::optional<Bytes> answer(const Bytes& req, Card_State& s);
  std::optional<Bytes> answer_subsys(const Bytes& req, Card_State& s);
  Bytes answer_nv(const Bytes& req, Card_State& s);
  void write_frame(const Bytes& payload, bool corrupt, const std::vector<size_t>& chunks);
  void write_all(const uint8_t* p, size_t n);

  std::optional<Bytes> answer_gps(const Bytes& req, Card_State& s);
  std::optional<Bytes> answer_sms(const Bytes& req, Card_State& s);

  std::string path_;
  std::string gps_path_;
  int gps_master_ = -1;
  int gps_slave_ = -1;
  std::vector<Bytes> after_;  // frames sent after the current reply
  int master_ = -1;
  int slave_ = -1;
  int wake_[2] = {-1, -1};
  std::mutex mu_;        // state_ and requests_
  std::mutex write_mu_;  // writes to the master
  std::condition_variable requests_cv_;
  Card_State state_;
  std::vector<Bytes> requests_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace sim
