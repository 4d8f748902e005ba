/*
 * Records every edit of the entry box with its time, and on Enter or a quiet moment decides which
 * edits were a person's keys. The trailing burst is found by walking back while the gaps stay
 * under kScanGapMs, then tested for scanner traits; the edits of a scan are left out of what is
 * returned.
 */
#include "retail/entry_keys.h"

void EntryKeys::edited(long long ms, std::string text, std::string keyText, bool autoRepeat) {
  edits_.push_back(Edit{ms, std::move(text), std::move(keyText), autoRepeat});
}

std::size_t EntryKeys::burstStart() const {
  // Requires at least one edit, which both callers check first. For example, edits at 0, 400, 405
  // and 410 ms, with a gap limit between 5 and 400, start the burst at index 1.
  std::size_t i = edits_.size() - 1;
  while (i > 0 && edits_[i].ms - edits_[i - 1].ms < kScanGapMs) --i;
  return i;
}

bool EntryKeys::scannerBurst(std::size_t from, bool needsCodeCharacter) const {
  if (edits_.size() - from < static_cast<std::size_t>(kMinScanKeys)) return false;
  bool codeCharacter = false;
  for (std::size_t i = from; i < edits_.size(); ++i) {
    const Edit& e = edits_[i];
    // A scanner types characters only, never repeats one by holding it, and
    // never deletes (a key without text is a person's Backspace or paste).
    if (e.repeat || e.key.empty()) return false;
    // A burst made only of "+" and "-" counts as a scan only when needsCodeCharacter is false,
    // that is, when Enter ended it.
    if (e.key != "+" && e.key != "-") codeCharacter = true;
  }
  return codeCharacter || !needsCodeCharacter;
}

EntryKeys::Judge EntryKeys::upTo(std::size_t end) {
  Judge j;
  for (std::size_t i = 0; i < end; ++i) j.texts.push_back(edits_[i].text);
  // last is taken before the clear, and the callers never reach this with no edits.
  j.last = edits_.back().text;
  edits_.clear();
  return j;
}

EntryKeys::Judge EntryKeys::settle() {
  if (edits_.empty()) return {};
  const std::size_t from = burstStart();
  // On a quiet moment, a code-like burst is cut off (end = from), while the person's keys before
  // it are still judged.
  return upTo(scannerBurst(from, true) ? from : edits_.size());
}

EntryKeys::Judge EntryKeys::enter(long long ms, bool* scan) {
  *scan = false;
  if (edits_.empty()) return {};
  const std::size_t from = burstStart();
  *scan = ms - edits_.back().ms < kScanGapMs && scannerBurst(from, false);
  return upTo(*scan ? from : edits_.size());
}
