// gpsserver: the simulated local GPS data server on the session bus.
//
//   gpsserver [--feed NAME]... [--fix LINES] [--refuse]
//
// --feed adds a built-in client NAME that answers every message with the position lines given by
// --fix (a default fix otherwise); --refuse turns every registration down. Runs until killed.

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/gpsserver/Gps_Data_Server.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> feeds;
  std::string fix =
      "Latitude: 47.606200\nLongitude: -122.332100\nAltitude: 100\nTimestamp: 2026-12-17 10:00:00\n"
      "Satellites: 7\nHEPE: 12";
  bool refuse = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--feed") && i + 1 < argc) {
      feeds.emplace_back(argv[++i]);
    } else if (!std::strcmp(argv[i], "--fix") && i + 1 < argc) {
      fix = argv[++i];
    } else if (!std::strcmp(argv[i], "--refuse")) {
      refuse = true;
    } else {
      std::fprintf(stderr, "usage: gpsserver [--feed NAME]... [--fix LINES] [--refuse]\n");
      return 2;
    }
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "gpsserver: no session bus\n");
    return 1;
  }
  gpssim::Gps_Data_Server server(bus);
  for (const auto& f : feeds) server.Add_Feed(f, fix);
  server.Set_Refuse_Registrations(refuse);
  if (!server.Start()) {
    std::fprintf(stderr, "gpsserver: cannot take the name %s\n", gpssim::kServiceName);
    return 1;
  }
  return app.exec();
}
