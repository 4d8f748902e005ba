// The updater the program carries: written out the way the version check
// does it, it is a working station-update.
#include "shell/ui/carried_updater.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "shell/version_check.h"
#include "support/temp_dir.h"

namespace {

TEST(CarriedUpdater, IsAWorkingUpdaterProgram) {
  const std::string bytes = carriedUpdaterBytes();
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4),
            "\x7f"
            "ELF");

  TempDir home;
  const std::string path = home.str() + "/update.exe";
  ASSERT_TRUE(programUpdaterLauncher(carriedUpdaterBytes, home.str(), "/p").write(path));
  // Called without the program to replace, it only tells how to call it.
  const int status =
      std::system(("'" + path + "' --home '" + home.str() + "' 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
