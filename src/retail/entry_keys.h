// The keys typed into the sale screen's entry box, and when its quantity
// keys ("+", "-", "amount/") may act.
//
// The box's text is judged after every key, as it was typed: "+" "+" "-"
// adds one, "--" takes two off, each repeat of a held "+" adds one. A
// barcode scanner types a whole code in one burst and ends it with Enter,
// and a code may hold "+", "-" or "/": those must never change a quantity.
// The first key of a burst cannot tell it is one, so the texts are kept as
// the keys arrive and judged, in order, once the keys are known not to be a
// scan:
//  - Enter within kScanGapMs of the last key of a burst of kMinScanKeys keys
//    or more: a scan. Its keys are never judged; the person's keys before
//    it are.
//  - Enter otherwise, a quiet moment after the last key, or any other action
//    of the cashier: every kept text is judged.
//  - A quiet moment after such a burst holding a character other than "+"
//    and "-": a code whose scanner sends no Enter. Its keys are not judged;
//    the code stays in the box for the cashier's Enter.
// A burst is keys each less than kScanGapMs after the one before. Keys that
// a held key repeats (auto-repeat) are a person's, however fast they come.
#pragma once

#include <string>
#include <vector>

#include "retail/scan_detector.h"

class EntryKeys {
 public:
  static constexpr long long kScanGapMs = ScanDetector::kScanGapMs;
  static constexpr int kMinScanKeys = ScanDetector::kMinScanKeys;

  // The box's text changed by a key at `ms` (any steady clock): the text
  // after it, the key's own text, whether the key was an auto-repeat.
  void edited(long long ms, std::string text, std::string keyText, bool autoRepeat);
  bool pending() const { return !edits_.empty(); }

  // What to judge now.
  struct Judge {
    std::vector<std::string> texts;  // the box's texts to judge, in order
    std::string last;                // the box's text after the last key kept
  };
  // A quiet moment, or another action: the kept texts (none when they look
  // like a code waiting for its Enter). Nothing is kept afterwards.
  Judge settle();
  // Enter at `ms`: the texts to judge before the box is looked up (the
  // person's keys ahead of a scan); *scan says whether the last keys were
  // one. Nothing is kept afterwards.
  Judge enter(long long ms, bool* scan);
  // The box was emptied or set by the program: nothing kept.
  void reset() { edits_.clear(); }

 private:
  struct Edit {
    long long ms = 0;
    std::string text, key;
    bool repeat = false;
  };
  // Where the last burst begins, and whether it is a scanner's.
  std::size_t burstStart() const;
  bool scannerBurst(std::size_t from, bool needsCodeCharacter) const;
  Judge upTo(std::size_t end);

  std::vector<Edit> edits_;
};
