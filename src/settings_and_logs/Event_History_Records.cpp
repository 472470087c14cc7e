/*
 * Turns the text of the event log into lines, filters them and sums up sessions. The text is split
 * into views, the filter template in the header drops lines using the date and technology tests
 * here, and the totals run over whatever list they are given. Parsing and totals share one pair
 * scanner, so they agree on what a pair is. The line views point into the log text, which must
 * outlive them.
 */
#include "settings_and_logs/Event_History_Records.h"

#include <fmt/format.h>

#include "foundation/DateFormat.h"
#include "foundation/Strings.h"

namespace sal {

// The pointer refers into the record's own storage, so a later set that adds a key can leave it
// dangling.
const std::string* Event_Record::find(std::string_view key) const {
  for (const auto& [k, v] : pairs_)
    if (k == key) return &v;
  return nullptr;
}

void Event_Record::set(std::string key, std::string value) {
  for (auto& [k, v] : pairs_)
    if (k == key) {
      // Replacing in place keeps the key's position: "a:1;b:2;a:3;" gives a=3, then b=2.
      v = std::move(value);
      return;
    }
  pairs_.emplace_back(std::move(key), std::move(value));
}

// Keys and values are copied, so the record may outlive the log text. A line without pairs gives
// an empty record, not nullopt.
std::optional<Event_Record> Event_History_Records::getDictionaryFromLogLine(const std::optional<std::string_view>& line) {
  if (!line) return std::nullopt;
  Event_Record record;
  forEachPair(*line, [&](std::string_view key, std::string_view value) { record.set(std::string(key), std::string(value)); });
  return record;
}

std::vector<std::string_view> Event_History_Records::splitLines(std::string_view text, std::string_view newline) {
  std::vector<std::string_view> lines;
  // An empty separator would match at the same position for ever, so the text is returned as one
  // piece.
  if (newline.empty()) {
    lines.push_back(text);
    return lines;
  }
  size_t start = 0;
  while (true) {
    size_t at = text.find(newline, start);
    if (at == std::string_view::npos) {
      // A text that ends in the separator yields a last empty piece, which the filter later drops
      // for want of a ";".
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, at - start));
    start = at + newline.size();
  }
}

std::pair<fnd::Date, fnd::Date> Event_History_Records::dateBounds(fnd::Date from, fnd::Date to) {
  auto noon = [](fnd::Date d) { return fnd::addingCalendar(fnd::startOfDay(d), 0, 0, 0, 12); };
  // On an ordinary 24-hour day this gives 00:00:00 of the first day and 23:59:59 of the last; both
  // ends count as inside the range.
  return {fnd::addingCalendar(noon(from), 0, 0, 0, -12), fnd::addingCalendar(noon(to), 0, 0, 0, 11, 59, 59)};
}

bool Event_History_Records::passesDateAndTechnology(const Event_Record& record, const Event_Filter& filter,
                                                    const std::optional<fnd::Date>& lower,
                                                    const std::optional<fnd::Date>& upper) {
  // Only a stamp that can be read and lies outside the bounds rejects a record. One with a missing
  // or unreadable stamp passes, as does one without a technology below.
  if (lower && upper)
    if (const std::string* stamp = record.find("localTimeStamp"))
      if (std::optional<fnd::Date> when = readDate(*stamp))
        if (*when < *lower || *when > *upper) return false;
  if (filter.technology)
    if (const std::string* technology = record.find("technology"))
      if (!fnd::containsIgnoringCase(*technology, *filter.technology)) return false;
  return true;
}

Event_Totals Event_History_Records::totals(const std::vector<std::string_view>& lines) {
  Event_Totals totals;
  for (std::string_view line : lines) {
    // Views into the line are enough here, which spares building a record for every line.
    std::string_view type, duration, tx, rx;
    bool hasTx = false, hasRx = false;
    // The last pair of a key wins, as in the parsed record.
    forEachPair(line, [&](std::string_view key, std::string_view value) {
      if (key == "messageType") type = value;
      else if (key == "duration") duration = value;
      else if (key == "txbytes") tx = value, hasTx = true;
      else if (key == "rxbytes") rx = value, hasRx = true;
    });
    if (type != "End") continue;
    totals.sessions += 1;
    totals.seconds += fnd::intValue(duration);
    float sent = hasTx ? static_cast<float>(fnd::doubleValue(tx)) : 0.0f;
    float received = hasRx ? static_cast<float>(fnd::doubleValue(rx)) : 0.0f;
    // A negative count adds nothing instead of lowering the sum: -5 sent and 2048 received add
    // 2048.
    totals.bytes += (sent < 0 ? 0.0f : sent) + (received < 0 ? 0.0f : received);
  }
  return totals;
}

std::string Event_History_Records::hoursMinutesSeconds(long s) {
  // Hours are neither padded nor wrapped at a day: 3725 gives 1:02:05 and 90000 gives 25:00:00.
  return fmt::format("{}:{:02}:{:02}", s / 3600, (s % 3600) / 60, (s % 3600) % 60);
}

std::string Event_History_Records::byteString(float b) {
  if (b < 1024.0f) return fmt::format("{:.0f} B", b);
  // The factors are powers of two, so the scaling itself does not round: 1536 gives 1.5000 KB.
  if (b < 1048576.0f) return fmt::format("{:.4f} KB", b * (1.0f / 1024.0f));
  if (b < 1073741824.0f) return fmt::format("{:.4f} MB", b * (1.0f / 1048576.0f));
  return fmt::format("{:.4f} GB", b * (1.0f / 1073741824.0f));
}

std::string Event_History_Records::technologyText(const std::string& value) {
  if (value == "CDMA Devices") return "CDMA";
  if (value == "GSM Devices") return "GSM";
  return value;
}

std::optional<fnd::Date> Event_History_Records::readDate(std::string_view text) {
  std::string trimmed = fnd::trimmed(text);
  if (std::optional<fnd::Date> d = fnd::parseDateDescription(trimmed)) return d;
  // The first pattern that reads the text wins, so the order of the list can matter.
  for (const char* pattern : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.SSS", "yyyy-MM-dd", "MM/dd/yyyy HH:mm:ss",
                              "MM/dd/yyyy", "EEE MMM d HH:mm:ss yyyy"})
    if (std::optional<fnd::Date> d = fnd::parseDate(trimmed, pattern)) return d;
  return std::nullopt;
}

}  // namespace sal
