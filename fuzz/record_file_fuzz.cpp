// Opening and reading a record file of arbitrary bytes: the files live in the
// station folder, where a crash, a full disk or a copy from another machine
// can leave anything. The bytes go to a file under a table name with a
// template and under one without; whatever opens is read through, searched,
// appended to and written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/atomic_file.h"
#include "data/record_file.h"
#include "fuzz_check.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const fs::path path = [] {
    std::string templ =
        std::string(fs::exists("/dev/shm") ? "/dev/shm" : "/tmp") + "/milkfuzz-record-XXXXXX";
    if (!::mkdtemp(templ.data())) std::abort();
    fs::create_directories(fs::path(templ) / "lxdz");
    return fs::path(templ);
  }();
  return path;
}

void removeFiles(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    fs::remove(file.string() + suffix, ec);
}

void exercise(std::string_view table, std::string_view bytes) {
  const fs::path file = RecordFile(folder()).filePath(table);
  removeFiles(file);
  if (!files::writeAtomically(file.string(), bytes)) std::abort();
  {
    RecordFile rf(folder());
    if (!rf.openTable(table)) {
      // A file that does not open is left exactly as it was.
      const auto after = files::readWhole(file.string());
      FUZZ_CHECK(after && *after == bytes);
      return;
    }
    const auto& fields = rf.fields();
    FUZZ_CHECK(!fields.empty());
    if (const auto* tmpl = RecordFile::templateOf(table)) FUZZ_CHECK(fields == *tmpl);
    const long long count = rf.count();
    FUZZ_CHECK(count >= 0);
    long long seen = 0;
    for (bool on = rf.first(); on && seen < 1000; on = rf.next()) {
      ++seen;
      FUZZ_CHECK(rf.position() == seen);
      for (int f = 0; f <= static_cast<int>(fields.size()) + 1; ++f) (void)rf.read(f);
      (void)rf.read(fields.front().name);
    }
    if (seen < 1000) FUZZ_CHECK(seen == count);
    if (rf.goTo(count)) {
      (void)rf.read(1);
      (void)rf.write(fields.back().name, table, "写入");
    }
    if (rf.first()) (void)rf.find(fields.front().name, "x");
    std::vector<std::string> values;
    for (std::size_t i = 0; i < fields.size() && i < 4; ++i) values.push_back("1");
    if (rf.append(values)) {
      FUZZ_CHECK(rf.count() == count + 1);
      FUZZ_CHECK(rf.position() == count + 1);
    }
  }
  // Whatever this run wrote, the file opens again.
  RecordFile again(folder());
  FUZZ_CHECK(again.openTable(table));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  exercise("订单", bytes);
  exercise("备份", bytes);  // no template: the file's own fields count
  return 0;
}
