// The main window's batch tools for the staff list, buttons "批量改名" and
// "批量修改": no question before and no message after; relay failures are
// silent. Both reload the staff cache when they changed something and
// return the number of staff rows stored.
#pragma once

class AppContext;

// Every cached staff member gets a random name: a surname of the Hundred
// Family Surnames and two random Chinese characters.
int batchRenameStaff(AppContext& app);
// Every cached staff member becomes a 配送员 with the phone number
// 17080000000 + i (i from 1 in cache order) and the station's region and
// city (from the IP-location service) as address.
int batchModifyStaff(AppContext& app);
