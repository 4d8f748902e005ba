#include "data/regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <map>
#include <mutex>
#include <utility>

#include "data/text.h"

struct Regex::Compiled {
  std::shared_ptr<const icu::RegexPattern> pattern;
};

Regex::Regex() = default;
Regex::~Regex() = default;

namespace {

struct UTextCloser {
  void operator()(UText* t) const { utext_close(t); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

UTextPtr openUtf8(const std::string& s) {
  UErrorCode status = U_ZERO_ERROR;
  UTextPtr t(utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status));
  if (U_FAILURE(status)) return nullptr;
  return t;
}

// Compiling is by far the dearest step (a case-insensitive class such as
// [^\w] builds its whole case closure), and the program applies the same
// few patterns to every reply, so compiled patterns are kept. ICU patterns
// are immutable and may be shared between threads; each execution makes its
// own matcher.
std::shared_ptr<const icu::RegexPattern> compiledPattern(const std::string& pattern,
                                                         uint32_t flags) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, uint32_t>, std::shared_ptr<const icu::RegexPattern>> cache;
  const auto key = std::make_pair(pattern, flags);
  {
    std::lock_guard lock(mutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  UTextPtr patText = openUtf8(pattern);
  if (!patText) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  UParseError perr;
  std::shared_ptr<const icu::RegexPattern> compiled(
      icu::RegexPattern::compile(patText.get(), flags, perr, status));
  if (U_FAILURE(status) || !compiled) return nullptr;
  std::lock_guard lock(mutex);
  if (cache.size() >= 256) cache.clear();  // a bound for programs that build patterns
  cache.emplace(key, compiled);
  return compiled;
}

}  // namespace

bool Regex::execute(std::string_view pattern, std::string_view subject, Options options) {
  matches_.clear();
  compiled_.reset();
  text_ = text::utf8ToLocal(subject);
  global_ = options.global;

  std::string pat(pattern);
  if (options.quotePlaceholder) pat = text::replaceAll(pat, "#引号", "\"");

  uint32_t flags = 0;
  if (options.ignoreCase) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.multiLine) flags |= UREGEX_MULTILINE;

  std::shared_ptr<const icu::RegexPattern> compiled = compiledPattern(pat, flags);
  if (!compiled) return false;
  UErrorCode status = U_ZERO_ERROR;

  UTextPtr subjectText = openUtf8(text_);
  if (!subjectText) return false;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
  if (U_FAILURE(status) || !matcher) return false;
  matcher->reset(subjectText.get());

  while (matcher->find(status) && U_SUCCESS(status)) {
    Match m;
    m.begin = static_cast<std::size_t>(matcher->start64(status));
    m.end = static_cast<std::size_t>(matcher->end64(status));
    for (int32_t g = 1; g <= matcher->groupCount(); ++g) {
      int64_t b = matcher->start64(g, status);
      int64_t e = matcher->end64(g, status);
      if (b < 0) {
        m.groups.emplace_back(std::string::npos, std::string::npos);
      } else {
        m.groups.emplace_back(static_cast<std::size_t>(b), static_cast<std::size_t>(e));
      }
    }
    matches_.push_back(std::move(m));
    if (!options.global) break;
  }
  // A matching error (such as ICU's backtracking stack running out) means the
  // pattern could not be applied; partial results would be misleading.
  if (U_FAILURE(status)) {
    matches_.clear();
    return false;
  }
  compiled_ = std::make_unique<Compiled>();
  compiled_->pattern = std::move(compiled);
  return true;
}

int Regex::matchCount() const { return static_cast<int>(matches_.size()); }

std::string Regex::match(int index, int* position) const {
  if (position) *position = 0;
  if (index < 1 || index > matchCount()) return {};
  const Match& m = matches_[static_cast<std::size_t>(index - 1)];
  if (position) *position = static_cast<int>(m.begin) + 1;
  return text_.substr(m.begin, m.end - m.begin);
}

std::string Regex::subMatch(int index, int group) const {
  if (index < 1 || index > matchCount()) return {};
  const Match& m = matches_[static_cast<std::size_t>(index - 1)];
  if (group < 1 || group > static_cast<int>(m.groups.size())) return {};
  auto [b, e] = m.groups[static_cast<std::size_t>(group - 1)];
  if (b == std::string::npos) return {};
  return text_.substr(b, e - b);
}

// The replacement follows the JavaScript (and VBScript) rules the station's
// patterns were written for: "$1".."$99" a group, "$&" the match, "$`" and
// "$'" the text before and after it, "$$" a dollar sign. Anything else,
// backslashes included, is literal.
std::string Regex::replace(std::string_view replacement) const {
  std::string out;
  std::size_t pos = 0;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (const Match& m : matches_) {
    out.append(text_, pos, m.begin - pos);
    const auto groupCount = static_cast<int>(m.groups.size());
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      char c = replacement[i];
      char next = i + 1 < replacement.size() ? replacement[i + 1] : '\0';
      if (c != '$' || next == '\0') {
        out.push_back(c);
      } else if (next == '$') {
        out.push_back('$');
        ++i;
      } else if (next == '&') {
        out.append(text_, m.begin, m.end - m.begin);
        ++i;
      } else if (next == '`') {
        out.append(text_, 0, m.begin);
        ++i;
      } else if (next == '\'') {
        out.append(text_, m.end, std::string::npos);
        ++i;
      } else if (isDigit(next)) {
        int g = next - '0';
        std::size_t used = 1;
        if (i + 2 < replacement.size() && isDigit(replacement[i + 2])) {
          int two = g * 10 + (replacement[i + 2] - '0');
          if (two >= 1 && two <= groupCount) {
            g = two;
            used = 2;
          }
        }
        if (g < 1 || g > groupCount) {
          out.push_back(c);  // not a group: the "$" is literal
          continue;
        }
        auto [b, e] = m.groups[static_cast<std::size_t>(g - 1)];
        if (b != std::string::npos) out.append(text_, b, e - b);
        i += used;
      } else {
        out.push_back(c);
      }
    }
    pos = m.end;
  }
  out.append(text_, pos, std::string::npos);
  return out;
}
