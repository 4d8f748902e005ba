// The admin command line's password change: the account's sign-in and the
// station's database user (the direct bulk-insert connection) follow the new
// password together.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>

#include "data/clock.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/mysql_connection.h"
#include "station/account_client.h"
#include "support/cloud_env.h"
#include "support/cloud_program.h"
#include "support/temp_dir.h"

namespace {

// The config path is wrapped in single quotes for the shell but the user is not. A caller whose
// name needs quoting therefore passes it already quoted, as the refusal cases do.
std::string setPassword(const std::string& user) {
  return "set-password --config '" + cloudConfig().path + "' --user " + user;
}

// set-password with the password on standard input, as the operator types it.
ProgramRun changePassword(const std::string& user, const std::string& password) {
  // The trailing newline ends the line the program reads, so an empty password arrives as a bare
  // newline.
  return runCloud(setPassword(user), password + "\n");
}

class AccountPassword : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_CLOUD(); }

  // The account service takes the password: its reply is the account, not
  // one of its short error texts.
  bool signsIn(const std::string& user, const std::string& password) {
    // A fresh client is made for each check and signs with the live clock. A sign-in counts only
    // if the reply parses, its msg member parses as JSON, and that object's user equals the name
    // asked for. An error string in msg has no user member, so it counts as a refusal.
    AccountClient client(http_, cloudDeployment(), clock_);
    JsonReader reply, msg;
    return reply.parse(client.call("login", {{"user", user}, {"password", password}})) &&
           msg.parse(reply.getJson("msg")) && msg.getText("user") == user;
  }

  // The program's direct connection signs in and may write the order table.
  bool databaseTakes(const std::string& user, const std::string& password) {
    // The database user and the database are both the account name with the lx_ prefix, and the
    // table is the account name with _milk appended. Both the connect and a query on that table
    // must succeed, so the password must reach the database login itself.
    MysqlParams p;
    p.host = cloudDeployment().dbHost;
    p.port = cloudDeployment().dbPort;
    p.user = "lx_" + user;
    p.password = password;
    p.database = "lx_" + user;
    p.charset = "gbk";
    MysqlConnection conn;
    return conn.connect(p) && conn.run("SELECT COUNT(*) FROM `" + user + "_milk`");
  }

  HttpAccess http_;
  SystemClock clock_;
};

TEST_F(AccountPassword, SignInAndDatabaseUserChangeTogether) {
  const std::string user = makeTestAccount("old-pw1");
  ASSERT_TRUE(signsIn(user, "old-pw1"));
  ASSERT_TRUE(databaseTakes(user, "old-pw1"));

  // The new password holds a space, a double quote and a backslash. The program must carry it
  // intact to both the account service and the database statement. Afterwards the old password
  // must fail on both paths.
  const ProgramRun run = changePassword(user, "new pw\"2\\");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(signsIn(user, "new pw\"2\\"));
  EXPECT_TRUE(databaseTakes(user, "new pw\"2\\"));
  EXPECT_FALSE(signsIn(user, "old-pw1"));
  EXPECT_FALSE(databaseTakes(user, "old-pw1"));

  // Running it again with the same password changes nothing that works.
  ASSERT_EQ(changePassword(user, "new pw\"2\\").exitCode, 0);
  EXPECT_TRUE(signsIn(user, "new pw\"2\\"));
  EXPECT_TRUE(databaseTakes(user, "new pw\"2\\"));
}

TEST_F(AccountPassword, UnknownAccountOrEmptyPasswordIsRefusedAndChangesNothing) {
  const std::string user = makeTestAccount("keep-pw1");
  // Each case must exit non-zero with its own message: an account that does not exist, an empty
  // password for a real account, and a name holding a semicolon.
  struct Case {
    std::string user, password, says;
  } cases[] = {
      {"nobody_here_x", "whatever1", "no account nobody_here_x"},
      {user, "", "the password is empty"},
      {"bad;name", "whatever1", "invalid account name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + "/" + c.password);
    // Each user is passed in single quotes, so the shell hands bad;name over as one argument
    // instead of ending the command at the semicolon.
    const ProgramRun run = changePassword("'" + c.user + "'", c.password);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  // After all three refusals the real account still works with its first password on both paths,
  // so no case changed it, the empty-password one included.
  EXPECT_TRUE(signsIn(user, "keep-pw1"));
  EXPECT_TRUE(databaseTakes(user, "keep-pw1"));
}

TEST_F(AccountPassword, PasswordComesFromStandardInputOrAFileNeverTheCommandLine) {
  const std::string user = makeTestAccount("first-pw1");
  TempDir dir;
  const std::string file = (dir / "password").string();
  // Only the first line becomes the password. The file holds from-file2, then CR LF and a second
  // line, and only from-file2 signs in, so the carriage return and the rest are dropped.
  writeFileBytes(file, "from-file2\r\nsecond line\n");
  const ProgramRun fromFile = runCloud(setPassword(user) + " --password-file '" + file + "'");
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.output;
  EXPECT_TRUE(signsIn(user, "from-file2"));
  EXPECT_TRUE(databaseTakes(user, "from-file2"));

  // --password on the command line is a usage error with exit code 2, and the password taken from
  // the file stays in force.
  const ProgramRun onCommandLine = runCloud(setPassword(user) + " --password seen-by-all3");
  EXPECT_EQ(onCommandLine.exitCode, 2);
  EXPECT_NE(onCommandLine.output.find("--password is not taken"), std::string::npos)
      << onCommandLine.output;
  EXPECT_TRUE(signsIn(user, "from-file2"));

  // add-account reads its first password from standard input in the same way. The new name is the
  // test account's name with n appended.
  const ProgramRun added =
      runCloud("add-account --config '" + cloudConfig().path + "' --user " + user + "n",
               std::string("added-pw4\n"));
  ASSERT_EQ(added.exitCode, 0) << added.output;
  EXPECT_TRUE(signsIn(user + "n", "added-pw4"));
}

TEST_F(AccountPassword, AFailedPasswordStatementIsSaidWithoutThePassword) {
  // The station's database user is gone, so changing its password fails.
  const std::string user = makeTestAccount("gone-pw1");
  auto admin = cloudAdmin().adminConnection();
  ASSERT_TRUE(admin->run("DROP USER `lx_" + user + "`@'127.0.0.1'")) << admin->error();
  const ProgramRun run = changePassword(user, "Hidden-Pw-77");
  // Exit code 1 marks this failed change, apart from the 2 of a usage error. The output names the
  // statement but must not contain the password.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("ALTER USER"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Hidden-Pw-77"), std::string::npos) << run.output;
}

}  // namespace
