// Text rules of the retail database's values.
#pragma once

#include <string>
#include <string_view>

// The cleaning every entered text gets before it becomes a stored value:
// every "'" and every "\" is removed, then every CR LF pair. The stored texts
// show the cleaning (a name typed as 特's is stored as 特s), so it stays even
// though every value reaches the database as a bound parameter.
std::string SqlSafeText(std::string_view text);
// The edit windows' variant: blanks at both ends (ASCII white space and the
// ideographic space) are removed first, then the text is cleaned.
std::string SqlSafeTextTrimmed(std::string_view text);

// The pinyin initials code of a goods name (商品资料.拼音码): the name is made
// half-width, then, from left to right, a Chinese character whose GBK form is
// two bytes of 0x80 or above gives the first letter of its first pinyin
// reading, in lower case; every other character of more than one byte is
// skipped and every single-byte character is copied unchanged.
// "鲜牛奶250ml" gives "xnn250ml". Searches compare codes without regard to
// case.
std::string PinyinCode(std::string_view name);
// Only the Latin letters of PinyinCode (the batch import's codes).
std::string PinyinLetters(std::string_view name);

// The text with "%", "_" and "\" made literal for "LIKE ? ESCAPE '\'": what a
// cashier types or scans is searched for as it is, never as a wildcard.
std::string likeLiteral(std::string_view text);
