// The event history's reading of the permanent event log without a window: the line parser, the
// filters, the totals and the cell texts.
#include "settings_and_logs/Event_History_Records.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/DateFormat.h"

using namespace sal;

namespace {

// Acts as a language table without entries: on "#####" the code under test falls back to the text
// it looked up.
std::string noTranslation(const std::string&) { return "#####"; }

// Takes local calendar fields because the date filter works with local days, so the expected
// results do not depend on one fixed zone.
fnd::Date localDate(int y, int mo, int d, int h, int mi, int s) {
  fnd::DateComponents c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  c.second = s;
  return fnd::dateFromComponents(c);
}

// Joins key:value pieces, each closed by a semicolon. The stamp has colons of its own, which does
// no harm because a value begins after the first colon of its piece.
std::string line(const std::string& type, const std::string& technology, const std::string& stamp,
                 const std::string& extra = "") {
  return "messageType:" + type + ";eventtype:x;technology:" + technology + ";localTimeStamp:" + stamp + ";" + extra;
}

}  // namespace

TEST(EventHistoryRecords, LineParser) {
  std::optional<Event_Record> r =
      Event_History_Records::getDictionaryFromLogLine("a:1;b:x:y:z;nocolon;c:;a:2;localTimeStamp:2026-03-01 14:05:09 +0100;");
  ASSERT_TRUE(r);
  // The keys are a, b, c and localTimeStamp. The piece without a colon and the empty one after the
  // last semicolon add none.
  ASSERT_EQ(r->pairs().size(), 4u);
  EXPECT_EQ(*r->find("a"), "2");  // the later piece replaces the value, keeping the first place
  EXPECT_EQ(r->pairs()[0].first, "a");
  EXPECT_EQ(*r->find("b"), "x:y:z");
  EXPECT_EQ(*r->find("c"), "");
  EXPECT_EQ(*r->find("localTimeStamp"), "2026-03-01 14:05:09 +0100");
  EXPECT_FALSE(r->find("nocolon"));
  EXPECT_FALSE(Event_History_Records::getDictionaryFromLogLine(std::nullopt));
  // A missing line gives no record, while an empty line gives a record without pairs.
  EXPECT_TRUE(Event_History_Records::getDictionaryFromLogLine("")->empty());
}

TEST(EventHistoryRecords, TotalsCountEndRecordsOnly) {
  // One End with negative received bytes, a Start, an End written twice over, and junk.
  std::vector<std::string> text = {
      "messageType:End;duration:90;txbytes:1000;rxbytes:-5;",
      "messageType:Start;duration:0;txbytes:7;rxbytes:7;",
      "messageType:Start;messageType:End;duration:10;txbytes:24;",
      "messageType:end;duration:100;txbytes:1;rxbytes:1;",
      "garbage without pairs;",
  };
  // The views point into text, which must stay alive and unchanged while they are used.
  std::vector<std::string_view> lines(text.begin(), text.end());
  Event_Totals t = Event_History_Records::totals(lines);
  // The first line counts, and so does the third, where the later messageType replaces Start. The
  // lower-case "end" does not match.
  EXPECT_EQ(t.sessions, 2);
  EXPECT_EQ(t.seconds, 100);
  // 1000 from the first End plus 24 from the second. The negative rxbytes counts as 0, and so does
  // the missing one.
  EXPECT_FLOAT_EQ(t.bytes, 1024.0f);
  EXPECT_EQ(Event_History_Records::hoursMinutesSeconds(90), "0:01:30");
  EXPECT_EQ(Event_History_Records::byteString(1000.0f), "1000 B");
}

TEST(EventHistoryRecords, ByteAndDurationTexts) {
  struct Case {
    float bytes;
    const char* text;
  };
  // 1023 stays in whole bytes; at 1024 the unit changes and four decimals appear. Units step by
  // 1024, so 1536 gives 1.5000 KB. These sizes fit a float exactly, which keeps rounding out of
  // the expected texts.
  for (const Case& c : {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1.0000 KB"}, Case{1536, "1.5000 KB"},
                        Case{1048576, "1.0000 MB"}, Case{1610612736.0f, "1.5000 GB"}, Case{5368709120.0f, "5.0000 GB"}})
    EXPECT_EQ(Event_History_Records::byteString(c.bytes), c.text) << c.bytes;
  struct Duration {
    long seconds;
    const char* text;
  };
  // Hours are neither padded nor wrapped at 24: 360000 / 3600 gives 100.
  for (const Duration& d : {Duration{0, "0:00:00"}, Duration{59, "0:00:59"}, Duration{3600, "1:00:00"},
                            Duration{86399, "23:59:59"}, Duration{360000, "100:00:00"}})
    EXPECT_EQ(Event_History_Records::hoursMinutesSeconds(d.seconds), d.text);
}

TEST(EventHistoryRecords, TechnologyFilterAndTexts) {
  std::vector<std::string> text = {line("End", "CDMA Devices", "2026-03-01 10:00:00 +0000"),
                                    line("End", "WiMAX", "2026-03-01 10:00:00 +0000"),
                                    "messageType:Start;eventtype:none;", ""};
  std::vector<std::string_view> lines(text.begin(), text.end());
  Event_Filter filter;
  // The filter holds the short name that technologyText gives, not the "CDMA Devices" stored in
  // the line.
  filter.technology = "CDMA";
  std::vector<std::string_view> kept = Event_History_Records::applyFilter(lines, filter, noTranslation);
  // The CDMA record and the record without technology; the WiMAX record and the empty line go.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], text[0]);
  EXPECT_EQ(kept[1], text[2]);
  EXPECT_EQ(Event_History_Records::technologyText("CDMA Devices"), "CDMA");
  EXPECT_EQ(Event_History_Records::technologyText("GSM Devices"), "GSM");
  EXPECT_EQ(Event_History_Records::technologyText("WiMAX"), "WiMAX");
  // Without any filter only lines without ";" go.
  EXPECT_EQ(Event_History_Records::applyFilter(lines, Event_Filter{}, noTranslation).size(), 3u);
}

TEST(EventHistoryRecords, TypeFilterComparesTheLocalisedType) {
  std::vector<std::string> text = {"messageType:Start;", "messageType:End;", "messageType:Error;", "eventtype:x;"};
  std::vector<std::string_view> lines(text.begin(), text.end());
  // Translates End alone, so Start and Error are compared under their own names.
  auto german = [](const std::string& key) -> std::string {
    static const std::map<std::string, std::string> table = {{"End", "Ende"}};
    auto it = table.find(key);
    return it == table.end() ? "#####" : it->second;
  };
  Event_Filter filter;
  filter.type = "Ende";
  std::vector<std::string_view> kept = Event_History_Records::applyFilter(lines, filter, german);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], "messageType:End;");
  EXPECT_EQ(kept[1], "eventtype:x;");  // no type: passes
  filter.type = "Error";  // untranslated types compare as they are
  // The Error line and the line without a type remain.
  EXPECT_EQ(Event_History_Records::applyFilter(lines, filter, german).size(), 2u);
}

TEST(EventHistoryRecords, DateRangeCoversWholeLocalDays) {
  // The hours in these limits do not matter. Midnight on 1 March is kept although it comes before
  // 8:00, and 23:59:59 on 3 March although it comes after 6:00; half a minute into 4 March is out.
  const fnd::Date from = localDate(2026, 3, 1, 8, 0, 0), to = localDate(2026, 3, 3, 6, 0, 0);
  struct Case {
    fnd::Date when;
    bool kept;
  };
  const Case cases[] = {
      {localDate(2026, 2, 28, 23, 59, 59), false}, {localDate(2026, 3, 1, 0, 0, 0), true},
      {localDate(2026, 3, 3, 23, 30, 0), true},    {localDate(2026, 3, 3, 23, 59, 59), true},
      {localDate(2026, 3, 4, 0, 0, 30), false},
  };
  Event_Filter filter;
  filter.from = from;
  filter.to = to;
  for (const Case& c : cases) {
    // The date passes through text and back, so the filter must be able to read what
    // dateDescription writes. If it could not, the record would pass as unreadable and the rows
    // expecting false would fail.
    std::string text = line("End", "WiMAX", fnd::dateDescription(c.when));
    std::vector<std::string_view> lines = {text};
    EXPECT_EQ(Event_History_Records::applyFilter(lines, filter, noTranslation).size(), c.kept ? 1u : 0u)
        << fnd::dateDescription(c.when);
  }
  // A record whose time stamp cannot be read passes the date test.
  std::string unreadable = line("End", "WiMAX", "yesterday-ish");
  std::vector<std::string_view> lines = {unreadable};
  EXPECT_EQ(Event_History_Records::applyFilter(lines, filter, noTranslation).size(), 1u);
}

TEST(EventHistoryRecords, EventTypeTexts) {
  auto table = [](const std::string& key) -> std::string {
    static const std::map<std::string, std::string> t = {{"Connected to profile", "Profil"},
                                                         {"Connected to Carrier", "Netz"},
                                                         {"Connection Error", "Fehler"},
                                                         {"Firmware updated", "Firmware aktualisiert"}};
    auto it = t.find(key);
    return it == t.end() ? "#####" : it->second;
  };
  struct Case {
    const char* value;
    const char* text;
  };
  // A known phrase is translated and what follows it, such as "-Home" or ": -3", is kept. In a
  // comma pair each half is translated by itself, and an unknown second half becomes a dash; a
  // single unknown text stays as it is.
  for (const Case& c : {Case{"Connected to profile-Home, Connected to Carrier-ACME", "Profil-Home, Netz-ACME"},
                        Case{"Connected to profile-Home, nothing", "Profil-Home, -"},
                        Case{"Connection Error: -3", "Fehler: -3"},
                        Case{"Firmware updated", "Firmware aktualisiert"},
                        Case{"Something else", "Something else"}, Case{"", ""}})
    EXPECT_EQ(Event_History_Records::eventTypeText(c.value, table), c.text) << c.value;
  // Without translations the phrases keep their own words.
  EXPECT_EQ(Event_History_Records::eventTypeText("Connected to profile-Home, Connected to Carrier-ACME", noTranslation),
            "Connected to profile-Home, Connected to Carrier-ACME");
  // The lookup gives "#####" here, so the phrase stands unchanged and the number still follows it.
  EXPECT_EQ(Event_History_Records::eventTypeText("Connection Error: 7", noTranslation), "Connection Error: 7");
}
