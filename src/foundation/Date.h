#pragma once
// NSDate in this code base: an absolute moment, kept as seconds since the reference date
// 2001-01-01 00:00:00 GMT (the epoch of property-list dates). Formatting, parsing and calendar
// arithmetic live in DateFormat.h.

#include <compare>

namespace fnd {

class Date {
 public:
  // Seconds between 1970-01-01 and 2001-01-01 (GMT).
  static constexpr double kReferenceFrom1970 = 978307200.0;

  constexpr Date() = default;
  static Date now();
  static constexpr Date fromReference(double seconds) { return Date(seconds); }
  static constexpr Date from1970(double seconds) { return Date(seconds - kReferenceFrom1970); }
  static Date distantFuture() { return Date(63113904000.0); }
  static Date distantPast() { return Date(-63114076800.0); }

  constexpr double sinceReference() const { return seconds_; }
  constexpr double since1970() const { return seconds_ + kReferenceFrom1970; }
  constexpr double since(const Date& other) const { return seconds_ - other.seconds_; }
  constexpr Date adding(double seconds) const { return Date(seconds_ + seconds); }

  constexpr auto operator<=>(const Date&) const = default;

 private:
  constexpr explicit Date(double s) : seconds_(s) {}
  double seconds_ = 0.0;
};

}  // namespace fnd
