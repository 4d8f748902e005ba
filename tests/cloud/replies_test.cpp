// The random values behind session ids, codes, tokens and password salts:
// when the system's random source fails, nothing weaker is handed out.
#define OPENSSL_SUPPRESS_DEPRECATED  // RAND_set_rand_method stands in for a failing source
#include "replies.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <set>

#include "accounts.h"
#include "seller_store.h"
#include "support/cloud_env.h"

namespace {

int failBytes(unsigned char*, int) { return 0; }
int failStatus() { return 0; }

// While it lives, every RAND_bytes call fails.
class FailingRandom {
 public:
  FailingRandom() : saved_(RAND_get_rand_method()) {
    method_.bytes = failBytes;
    method_.pseudorand = failBytes;
    method_.status = failStatus;
    RAND_set_rand_method(&method_);
  }
  ~FailingRandom() { RAND_set_rand_method(saved_); }

 private:
  const RAND_METHOD* saved_;
  RAND_METHOD method_{};
};

TEST(RandomValues, HaveTheirFormAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const auto hex = randomHex(16);
    const auto alnum = randomAlnum(32);
    ASSERT_TRUE(hex && alnum);
    EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos) << *hex;
    EXPECT_EQ(hex->size(), 32u);
    EXPECT_EQ(alnum->size(), 32u);
    EXPECT_EQ(alnum->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                       "0123456789"),
              std::string::npos);
    seen.insert(*hex);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(RandomValues, AFailingSourceGivesNothingRatherThanAWeakValue) {
  REQUIRE_CLOUD();
  SellerStore sellers(cloudAdmin());
  const int shop = sellers.putSeller("rnd" + std::to_string(::getpid()), "pw");
  ASSERT_GT(shop, 0);
  AccountSpec spec;
  spec.user = "rnd" + std::to_string(::getpid());
  spec.password = "pw";
  {
    FailingRandom failing;
    EXPECT_FALSE(randomHex(16));
    EXPECT_FALSE(randomAlnum(8));
    EXPECT_EQ(hashPassword("pw", 1000), "");
    EXPECT_FALSE(sellers.openSession(shop));
    std::string error;
    EXPECT_FALSE(addAccount(cloudAdmin(), spec, &error));
    EXPECT_NE(error.find("random"), std::string::npos) << error;
    EXPECT_EQ(sellers.putSeller("rnd2" + std::to_string(::getpid()), "pw"), 0);
  }
  // With the source back, all of it works again.
  EXPECT_TRUE(randomHex(16));
  EXPECT_TRUE(sellers.openSession(shop));
  EXPECT_TRUE(addAccount(cloudAdmin(), spec));
}

}  // namespace
