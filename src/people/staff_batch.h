// The main window's batch tools for the staff list, buttons "批量改名" and
// "批量修改". They change many staff rows at once, so only the roles that run
// the station may use them (a refused role is told before anything is
// asked), they ask before they run, and they say how many rows they changed.
// Both reload the staff cache when they changed something and return the
// number of staff rows stored.
#pragma once

class AppContext;

// Every cached staff member gets a random name: a surname of the Hundred
// Family Surnames and two random Chinese characters.
int batchRenameStaff(AppContext& app);
// Every cached delivery staff member gets the phone number 17080000000 + i
// and the station's region and city (from the IP-location service) as
// address; the management posts and the person signed in stay as they are.
int batchModifyStaff(AppContext& app);
