#pragma once

#include <string>

class CloudContext;

struct DemoAccount {
  std::string user = "demo";
  std::string password = "demo1234";
  std::string openid = "oDEMO0000000000000000000001";
  // The demo's mall shop number; 0 takes the next free one (a second demo
  // station beside others, as the tests seed it).
  int shopId = 8;
};

// Seeds the demo station once: nothing happens when its account exists.
bool seedDemo(CloudContext& ctx, const DemoAccount& demo, std::string* error = nullptr);
