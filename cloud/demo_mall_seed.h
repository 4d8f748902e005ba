// The demo station's side of the mall: its open shop, some of its delivery
// staff registered on the mall, and pictures of some of its products on the
// staff site.
#pragma once

#include <string>

class CloudContext;
struct DemoAccount;

// Safe to run again: what is there already stays.
bool seedDemoMall(CloudContext& ctx, const DemoAccount& demo, std::string* error = nullptr);
