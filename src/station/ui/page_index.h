// The positions of the pages in the main window's tab control "选择夹1".
#pragma once

namespace tab {

inline constexpr int kHome = 0;
inline constexpr int kMallOrders = 1;
inline constexpr int kOrders = 2;
inline constexpr int kCompany = 3;
inline constexpr int kStops = 4;
inline constexpr int kGoodsCaption = 5;
inline constexpr int kMallGoods = 6;
inline constexpr int kSale = 7;
inline constexpr int kMallStatistics = 8;
inline constexpr int kAbout = 9;
inline constexpr int kStock = 10;
inline constexpr int kBottles = 11;
inline constexpr int kShopApplication = 12;
inline constexpr int kMall = 13;
inline constexpr int kTools = 14;

inline constexpr int kPageCount = 15;

}  // namespace tab
