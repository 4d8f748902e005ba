// A regular-expression object on ICU: one compiled pattern and the matches of
// its last execution. Texts are UTF-8; positions are 1-based byte offsets in
// the searched text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Regex {
 public:
  struct Options {
    bool ignoreCase = true;
    bool multiLine = true;
    bool global = true;
    // Replace "#引号" by a double quote before compiling.
    bool quotePlaceholder = true;
  };

  Regex();
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Compiles the pattern and matches it against the text. True when the
  // pattern could be applied (it compiled), whether or not anything matched.
  bool execute(std::string_view pattern, std::string_view text, Options options);
  bool execute(std::string_view pattern, std::string_view text) {
    return execute(pattern, text, Options{});
  }

  int matchCount() const;
  // Match `index` (from 1); empty when out of range. `position` receives its
  // 1-based byte offset, or 0.
  std::string match(int index, int* position = nullptr) const;
  // Group `group` (from 1) of match `index` (from 1).
  std::string subMatch(int index, int group) const;
  // The last executed text with every match (or the first, when not global)
  // replaced; "$1" in the replacement names a group.
  std::string replace(std::string_view replacement) const;

 private:
  struct Match {
    std::size_t begin = 0, end = 0;
    std::vector<std::pair<std::size_t, std::size_t>>
        groups;  // npos begin = group did not take part
  };
  std::string text_;
  std::vector<Match> matches_;
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
  bool global_ = true;
};
