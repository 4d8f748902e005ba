/*
 * Each TempDir makes a fresh scratch folder and deletes it on destruction; the helpers read and
 * write files byte for byte.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const char* base = std::getenv("MS_TEST_TMP");
  std::filesystem::path root =
      base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
  // With pid 4210, the first two folders are t4210_0 and t4210_1.
  path_ = root / ("t" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  // Clears anything left under the same name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string readFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFileBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}
