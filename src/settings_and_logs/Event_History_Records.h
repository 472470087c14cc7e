#pragma once
// Event_History_Records: what the event history shows of the permanent event log, without any
// window: the record lines of the log's text, their parse into key/value records, the technology,
// record-type and date filters, the session totals and the texts of the table cells.
//
// A record line is a run of "key:value;" pairs. A line without ";" is no record (the empty text
// after the last newline, for one); a line with ";" that holds no pair still counts as a line but
// parses into nothing.
//
// Plain values; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/Date.h"

namespace sal {

// One parsed record: its keys in the order the line first names them (a later pair with the same
// key replaces the value).
class Event_Record {
 public:
  const std::string* find(std::string_view key) const;
  void set(std::string key, std::string value);
  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }
  bool empty() const { return pairs_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// What the filter keeps. Each part is off when unset.
struct Event_Filter {
  // The from and to dates of the date range (both needed for the date test).
  std::optional<fnd::Date> from, to;
  // The selected technology title; a record passes when its "technology" contains it (any case).
  std::optional<std::string> technology;
  // The selected record-type title; a record passes when the localised text of its "messageType"
  // (or the type itself without a translation) equals it.
  std::optional<std::string> type;
};

struct Event_Totals {
  long sessions = 0;
  long seconds = 0;
  float bytes = 0.0f;
};

class Event_History_Records {
 public:
  // `getDictionaryFromLogLine:`: every ";"-separated piece with a ":" gives a key (before the first
  // ":") and its value (the rest). Nullopt for a missing line.
  static std::optional<Event_Record> getDictionaryFromLogLine(const std::optional<std::string_view>& line);

  // The log text split at `newline`, every piece kept.
  static std::vector<std::string_view> splitLines(std::string_view text, std::string_view newline);

  // The date bounds of a range: the start of the from-day and the last second of the to-day, each
  // day taken at its noon in the local time zone.
  static std::pair<fnd::Date, fnd::Date> dateBounds(fnd::Date from, fnd::Date to);

  // `applyCurrentFilter` on a fresh list: only lines with ";", and, with any filter part set, the
  // records that pass it (lines that do not parse stay). `localise` gives the localised text of a
  // key or "#####".
  template <typename Localise>
  static std::vector<std::string_view> applyFilter(const std::vector<std::string_view>& lines,
                                                   const Event_Filter& filter, Localise&& localise);

  // `updateTotals` over the list: every record whose "messageType" is exactly "End" is a session,
  // with the integer value of "duration" in seconds and "txbytes" + "rxbytes" (negatives as 0) in
  // single precision.
  static Event_Totals totals(const std::vector<std::string_view>& lines);

  // "%d:%02d:%02d".
  static std::string hoursMinutesSeconds(long seconds);
  // "%0.0f B" below 1024, else "%0.4f" of the quotient in KB, MB or GB.
  static std::string byteString(float bytes);
  // The event-type text of the history table (profile and carrier phrases, connection errors,
  // other texts), with `localise` giving "#####" for a key without a translation.
  template <typename Localise>
  static std::string eventTypeText(const std::string& value, Localise&& localise);
  // "CDMA" for "CDMA Devices", "GSM" for "GSM Devices", else the value.
  static std::string technologyText(const std::string& value);
  // The time stamp read as a date: the date description, else a few common forms.
  static std::optional<fnd::Date> readDate(std::string_view text);

 private:
  // Calls fn(key, value) for every pair of the line, in order.
  template <typename Fn>
  static void forEachPair(std::string_view line, Fn&& fn);
  // The date and technology tests of one parsed record; `type` is its "messageType" or null.
  static bool passesDateAndTechnology(const Event_Record& record, const Event_Filter& filter,
                                      const std::optional<fnd::Date>& lower, const std::optional<fnd::Date>& upper);
};

// ---- templates ------------------------------------------------------------------------------------

template <typename Fn>
void Event_History_Records::forEachPair(std::string_view line, Fn&& fn) {
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find(';', start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view piece = line.substr(start, end - start);
    if (size_t colon = piece.find(':'); colon != std::string_view::npos) fn(piece.substr(0, colon), piece.substr(colon + 1));
    start = end + 1;
  }
}

template <typename Localise>
std::vector<std::string_view> Event_History_Records::applyFilter(const std::vector<std::string_view>& lines,
                                                                  const Event_Filter& filter, Localise&& localise) {
  std::optional<fnd::Date> lower, upper;
  if (filter.from && filter.to) std::tie(lower, upper) = dateBounds(*filter.from, *filter.to);
  const bool filtering = lower || filter.technology || filter.type;
  std::vector<std::string_view> kept;
  kept.reserve(lines.size());
  for (std::string_view line : lines) {
    if (line.find(';') == std::string_view::npos) continue;
    if (filtering) {
      std::optional<Event_Record> record = getDictionaryFromLogLine(line);
      if (record && !record->empty()) {
        if (!passesDateAndTechnology(*record, filter, lower, upper)) continue;
        if (filter.type) {
          if (const std::string* type = record->find("messageType")) {
            std::string text = localise(*type);
            if (*filter.type != (text == "#####" ? *type : text)) continue;
          }
        }
      }
    }
    kept.push_back(line);
  }
  return kept;
}

template <typename Localise>
std::string Event_History_Records::eventTypeText(const std::string& value, Localise&& localise) {
  auto split = [](const std::string& text, std::string_view separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
      size_t at = text.find(separator, start);
      if (at == std::string::npos) {
        parts.push_back(text.substr(start));
        return parts;
      }
      parts.push_back(text.substr(start, at - start));
      start = at + separator.size();
    }
  };
  auto orItself = [&](const std::string& key) {
    std::string text = localise(key);
    return text == "#####" ? key : text;
  };
  std::vector<std::string> phrases = split(value, ", ");
  if (phrases.size() > 1 && phrases[0].find("Connected to profile") != std::string::npos) {
    std::string texts[4];
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> pieces = split(phrases[i], "-");
      if (pieces.size() > 1) {
        texts[2 * i] = orItself(pieces[0]);
        texts[2 * i + 1] = pieces[1];
      }
    }
    return texts[0] + "-" + texts[1] + ", " + texts[2] + "-" + texts[3];
  }
  std::vector<std::string> parts = split(value, ":");
  if (parts.size() > 1 && parts[0].find("Connection Error") != std::string::npos)
    return orItself(parts[0]) + ":" + parts[1];
  return orItself(value);
}

}  // namespace sal
