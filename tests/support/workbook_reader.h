// A written workbook read back from its zip parts (through unzip): what a
// spreadsheet program would show in its cells.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

inline std::string unzipPart(const std::filesystem::path& book, const std::string& part) {
  const std::string command = "unzip -p '" + book.string() + "' " + part;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

// The workbook's text cells by reference ("B2"), shared strings resolved.
inline std::map<std::string, std::string> readCells(const std::filesystem::path& book) {
  std::vector<std::string> strings;
  const std::string shared = unzipPart(book, "xl/sharedStrings.xml");
  const std::regex si("<si><t[^>]*>([^<]*)</t></si>");
  for (auto it = std::sregex_iterator(shared.begin(), shared.end(), si);
       it != std::sregex_iterator(); ++it)
    strings.push_back((*it)[1]);
  std::map<std::string, std::string> cells;
  const std::string sheet = unzipPart(book, "xl/worksheets/sheet1.xml");
  const std::regex c("<c r=\"([A-Z]+[0-9]+)\"[^>]*t=\"s\"[^>]*><v>([0-9]+)</v></c>");
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), c); it != std::sregex_iterator();
       ++it) {
    const std::size_t index = std::stoul((*it)[2]);
    if (index < strings.size()) cells[(*it)[1]] = strings[index];
  }
  return cells;
}

// The workbook's number cells by reference, as written in the sheet.
inline std::map<std::string, std::string> readNumberCells(const std::filesystem::path& book) {
  std::map<std::string, std::string> cells;
  const std::string sheet = unzipPart(book, "xl/worksheets/sheet1.xml");
  const std::regex c("<c r=\"([A-Z]+[0-9]+)\"( s=\"[0-9]+\")?><v>([^<]*)</v></c>");
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), c); it != std::sregex_iterator();
       ++it)
    cells[(*it)[1]] = (*it)[3];
  return cells;
}
