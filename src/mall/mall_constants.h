// Fixed values of the mall integration that belong to the deployment rather
// than to the program's logic: who runs the mall for the stations, and the
// initial credentials the bulk registration gives every staff account.
#pragma once

namespace mall {

// The mall operator's contact, named wherever the station is told how to get
// a shop opened.
inline constexpr const char* kOperatorContact =
    "商城运营中心（电话 0510-85550100，微信 lanxi-mall）";

// Every staff member registered on the mall in bulk starts with the same
// password: this salt (6 characters) and digest (32 hexadecimal digits) are
// what the mall stores for it. Staff change it on the staff site.
inline constexpr const char* kRegistrationSalt = "Lx7q2M";
inline constexpr const char* kRegistrationPasswordDigest = "6f1d2c9a4e8b7f30a5c1e2d94b7a8c63";

}  // namespace mall
