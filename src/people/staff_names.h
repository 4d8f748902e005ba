// Random staff names for the batch rename: a surname from the traditional
// Hundred Family Surnames list and two random Chinese characters.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace staff_names {

// The 407 single-character surnames of the Hundred Family Surnames in their
// traditional order (赵, 钱, 孙, 李, ...). The traditional 鬱 is left out: in
// simplified writing it is 郁, which the list already holds.
const std::vector<std::string>& surnames();

// A Chinese character whose two GBK bytes are both drawn uniformly from
// 0xB0..0xDA; a pair that is no character is drawn again.
std::string randomCharacter(std::mt19937& rng);

// A surname picked uniformly from surnames(), followed by two random
// characters.
std::string randomName(std::mt19937& rng);

}  // namespace staff_names
