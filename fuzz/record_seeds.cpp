// Writes the record-file target's starting corpus into the folder given:
// each template's file empty and with a few records.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "data/record_file.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_record_seeds FOLDER\n";
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  const fs::path work = out / ".station";
  int written = 0;
  for (const char* table : {"订单", "停送", "图片", "员工", "品名"}) {
    for (int records : {0, 3}) {
      fs::remove_all(work);
      {
        RecordFile rf(work);
        if (!rf.openTable(table)) return 1;
        for (int i = 1; i <= records; ++i) {
          std::vector<std::string> values;
          for (std::size_t f = 0; f < rf.fields().size(); ++f)
            values.push_back(f % 3 == 0 ? std::to_string(i) : f % 3 == 1 ? "2019-9-1" : "张三");
          if (!rf.append(values)) return 1;
        }
      }  // closing folds the journal into the file
      fs::copy_file(RecordFile(work).filePath(table),
                    out / (std::to_string(written++) + "-" + std::to_string(records) + ".key"),
                    fs::copy_options::overwrite_existing);
    }
  }
  fs::remove_all(work);
  std::cout << written << " seed files in " << out << "\n";
  return 0;
}
