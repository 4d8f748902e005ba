// "压力测试": half a year of generated orders written into the station's
// real order table over the direct connection, as a load test of that path.
// Offered only to the account holder and only where the deployment turns it
// on (deployment.ini "stress_test_orders=1").
#pragma once

#include <functional>
#include <string>

class AppContext;

struct TestOrders {
  bool ok = false;
  std::string message;  // for the user: rows written, or why not
  long long rows = 0;   // rows written
  int days = 0;         // days written, one statement each
};

// Whether the signed-in user may run it here.
bool testOrdersOffered(AppContext& app);

// For day d = 1..186 after 2019-09-01: every staff member of the cache with
// every product of the cache (staff-major), a random quantity of 1..50 (the
// generator seeded with 10000, so every run writes the same orders), one bulk
// insert per day. Stops at the first day that fails; the days before it
// stay written. progress(d, 186) before each day. The shared progress
// counter shows the days ("n / 186", the day being written) and may be
// stopped between two days: whole days are written, and the message says
// how many.
TestOrders generateTestOrders(AppContext& app,
                              const std::function<void(int day, int days)>& progress = {});
