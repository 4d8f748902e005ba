// Tells a barcode scanner from a person at the keyboard in the payment box.
// A scanner types the whole code in one burst, well under 30 ms a key, and
// ends it with Enter; a person leaves far more time between keys. A code
// scanned into the payment box is recognised as a code, not an amount. (The
// entry box keeps its keys until it knows: retail/entry_keys.h.)
#pragma once

#include <string>

class ScanDetector {
 public:
  static constexpr long long kScanGapMs = 30;
  // Keys of a burst shorter than this are not taken for a scan at Enter.
  static constexpr int kMinScanKeys = 4;

  // A character key arrived at `ms` (any steady clock); `textBefore` is the
  // box's text before it.
  void key(long long ms, const std::string& textBefore) {
    const bool burst = last_ >= 0 && ms - last_ < kScanGapMs;
    if (!burst) {
      keys_ = 0;
      before_ = textBefore;
    }
    ++keys_;
    last_ = ms;
    inBurst_ = burst;
  }
  // The box was emptied, left or its text set by the program.
  void reset() {
    last_ = -1;
    keys_ = 0;
    inBurst_ = false;
    before_.clear();
  }
  // The last key followed the one before within kScanGapMs.
  bool inBurst() const { return inBurst_; }
  // At Enter (`ms`): whether the keys since the burst began were a scan.
  bool isScan(long long ms) const {
    return keys_ >= kMinScanKeys && last_ >= 0 && ms - last_ < kScanGapMs;
  }
  // The box's text before the burst began.
  const std::string& textBeforeBurst() const { return before_; }

 private:
  long long last_ = -1;
  int keys_ = 0;
  bool inBurst_ = false;
  std::string before_;
};
