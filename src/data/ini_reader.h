// Reading INI text: "[section]" lines and "key=value" lines, blanks around
// names and values ignored, "#" and ";" lines are comments. Section and key
// names match without regard to ASCII case.
#pragma once

#include <map>
#include <string>
#include <string_view>

// The keys of one section (names as written in the file, last one wins).
// The text is taken as it is; callers convert charsets first.
std::map<std::string, std::string> readIniSection(std::string_view iniText,
                                                  std::string_view section);
