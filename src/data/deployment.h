// Deployment settings: where the outside services live and the keys and
// secrets shared with them. They are one INI file ("deployment.ini", UTF-8)
// in the station folder, read by the program and by station-cloud alike, so
// that no address, key or secret is a literal in code. Every value has a
// default that reaches station-cloud on 127.0.0.1.
#pragma once

#include <string>

struct Deployment {
  std::string accountBase = "http://127.0.0.1:18980";  // account service, + "/api.php?action="
  std::string relayBase = "http://127.0.0.1:18980";    // data relay, + "/rc4.php?..."
  std::string relayKey = "#201909010835#";             // "#", twelve digits, "#"
  std::string appId = "10000";
  std::string signSecret = "5f1c0a9e3b7d4e2a8c6b1d0f9e8a7c6b";  // 32 lower-case hex digits
  int signPeriod = 100;                                         // seconds
  std::string mallBase = "http://127.0.0.1:18980";              // mall seller interface
  std::string staffSiteBase = "http://127.0.0.1:18970";         // delivery staff's mobile site
  std::string qrImageBase = "http://127.0.0.1:18960";           // "/ewm/" QR-image service
  std::string areaBase = "http://127.0.0.1:18980";              // "/area/get?fid="
  std::string ipLookupBase = "http://127.0.0.1:18980/ip";       // public IP-location pages
  std::string wxOpenBase = "http://127.0.0.1:18980";            // WeChat open platform (QR sign-in)
  std::string wxAppId = "wx5d3c2b1a09876543";
  std::string makerSite = "http://127.0.0.1:18980/";  // the maker's web pages (home-page links)
  std::string dbHost = "127.0.0.1";                   // cloud MySQL server, direct connection
  int dbPort = 3306;
  // The direct connection's TLS: when a CA (PEM file) is named the
  // connection is encrypted and the server's certificate checked against
  // it ("db_ssl_ca"). Seconds the connection waits for the server to take
  // or answer one packet before giving up ("db_timeout_seconds").
  std::string dbSslCa;
  int dbTimeoutSeconds = 60;
  std::string initialStaffPassword = "860297";
  std::string extraCaFile;  // trusted besides the system store
  // Update packages: the only host (with its port, "host:port") the updater
  // downloads from, and the vendor's Ed25519 public key (base64 of the 32
  // raw bytes) their signatures must verify under. Without a key no update
  // is installed.
  std::string updateHost = "127.0.0.1:18443";
  std::string updatePublicKey;
  // "压力测试" on the orders page writes half a year of generated orders
  // into the station's real order table: only a deployment made for load
  // tests turns it on ("stress_test_orders=1").
  bool stressTestOrders = false;
  // Seconds between two questions of the new-order watch to the mall
  // ("new_order_poll_seconds"); a demo or a test may ask more often.
  int newOrderPollSeconds = 60;

  // Reads the file; missing keys keep their defaults, a missing file gives
  // all defaults. Returns false only when the file exists but can't be read.
  bool load(const std::string& path);
  // Writes every value (used when laying down a new station folder).
  bool save(const std::string& path) const;
};
