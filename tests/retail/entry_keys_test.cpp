// Which keys of the entry box are judged as quantity keys: a person's, each
// one, however fast; a scanner's burst, never.
#include "retail/entry_keys.h"

#include <gtest/gtest.h>

namespace {

// One keystroke as the test feeds it: when it arrives in milliseconds, the text it adds to the
// box, and whether it is an auto-repeat of a held key.
struct Key {
  long long ms;
  const char* key;  // "\b": Backspace, a key without text
  bool repeat = false;
};

// Compares the text, not the pointer, so any "\b" literal counts as Backspace.
bool isBackspace(const Key& key) { return std::string(key.key) == "\b"; }

// The box's text after the keys.
std::string typedText(const std::vector<Key>& keys) {
  std::string text;
  // A Backspace drops the last character and every other key appends its text; for "1", "2", "\b"
  // the box reads "1", "12", "1".
  for (const Key& key : keys) {
    if (isBackspace(key))
      text.pop_back();
    else
      text += key.key;
  }
  return text;
}

// Types the keys into an empty box.
EntryKeys typed(const std::vector<Key>& keys) {
  EntryKeys k;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Each call to edited gets the whole box text after keys 0..i and the key's own text, which is
    // empty for Backspace; for the third key of "1", "2", "\b" that is text "1" and key "".
    const std::vector<Key> upTo(keys.begin(), keys.begin() + i + 1);
    k.edited(keys[i].ms, typedText(upTo), isBackspace(keys[i]) ? "" : keys[i].key, keys[i].repeat);
  }
  return k;
}

TEST(EntryKeys, APersonsKeysAreJudgedAndAScannersNever) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<Key> keys;
    long long enterAt;  // -1: the quiet time passed instead
    // The box texts expected to be judged, in the order they were judged.
    Texts judged;
    // Whether enter reports the keys as a scanner's burst.
    bool scan;
  } cases[] = {
      {"slow keys", {{0, "+"}, {200, "+"}}, -1, {"+", "++"}, false},
      {"quantity keys 20 ms apart",
       {{0, "+"}, {20, "+"}, {40, "-"}},
       -1,
       {"+", "++", "++-"},
       false},
      {"a held key repeating fast",
       {{0, "+"}, {10, "+", true}, {20, "+", true}, {30, "+", true}, {40, "+", true}},
       -1,
       {"+", "++", "+++", "++++", "+++++"},
       false},
      {"a scan ending in Enter",
       {{0, "9"}, {5, "+"}, {10, "1"}, {15, "/"}, {20, "2"}},
       25,
       {},
       true},
      {"a person's key before a scan counts",
       {{0, "+"}, {100, "6"}, {105, "9"}, {110, "0"}, {115, "2"}},
       120,
       {"+"},
       true},
      {"three quick keys and Enter are a person's",
       {{0, "5"}, {5, "+"}, {10, "1"}},
       15,
       {"5", "5+", "5+1"},
       false},
      {"Enter long after a burst is a person's",
       {{0, "1"}, {5, "2"}, {10, "3"}, {15, "+"}},
       400,
       {"1", "12", "123", "123+"},
       false},
      {"a code without Enter waits, whole",
       {{0, "1"}, {5, "2"}, {10, "+"}, {15, "3"}, {20, "4"}},
       -1,
       {},
       false},
      {"a burst of quantity keys only is a person's",
       {{0, "+"}, {5, "+"}, {10, "-"}, {15, "+"}},
       -1,
       {"+", "++", "++-", "++-+"},
       false},
      {"a deletion in a burst is a person's",
       {{0, "1"}, {5, "2"}, {10, "\b"}, {15, "+"}, {20, "3"}},
       -1,
       {"1", "12", "1", "1+", "1+3"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryKeys k = typed(c.keys);
    // Only enter() can set this, so every case that ends in settle() expects false.
    bool scan = false;
    // Cases with enterAt -1 end as if the quiet time had passed; the others press Enter at that
    // millisecond and collect the scan verdict.
    const EntryKeys::Judge j = c.enterAt < 0 ? k.settle() : k.enter(c.enterAt, &scan);
    EXPECT_EQ(j.texts, c.judged);
    EXPECT_EQ(scan, c.scan);
    // Whatever was judged, last always carries the box's final text.
    EXPECT_EQ(j.last, typedText(c.keys));
    // After either ending, no key is left waiting to be judged.
    EXPECT_FALSE(k.pending());
  }
}

}  // namespace
