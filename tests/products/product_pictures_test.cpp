// The products' pictures fetched from the staff site.
#include "products/product_pictures.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "data/http_access.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/session.h"
#include "support/cloud_env.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace {

// Builds a row with only the id set, for any row type that has an `id` member.
template <typename Row>
Row rowWithId(const std::string& id) {
  Row r;
  r.id = id;
  return r;
}

// Only 1 is served as a picture. 2 and ../4 have no handler, 5 fails with a body exactly 200 bytes
// long, and 6 exceeds the cap. 3 already has a local file. The return value 1 counts the one
// picture written.
TEST(PicturePrefetch, FetchesOnlyMissingPicturesAndWritesOnlyPictures) {
  LocalHttpServer site;
  site.server().Get("/uploads/lxdz/1.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("\xFF\xD8jpegbytes", "image/jpeg");
  });
  // An error page whose headers happen to hold " 200" (its length).
  site.server().Get("/uploads/lxdz/5.jpg", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content(std::string(200, 'x'), "text/html");
  });
  // A "picture" far larger than any the sites take.
  site.server().Get("/uploads/lxdz/6.jpg", [](const httplib::Request&, httplib::Response& res) {
    // The body is two bytes longer than kMaxPictureReplyBytes, so it crosses the cap.
    res.set_content("\xFF\xD8" + std::string(kMaxPictureReplyBytes, 'x'), "image/jpeg");
  });
  ASSERT_TRUE(site.start());
  TempDir dir;
  std::filesystem::create_directories(dir / "image");
  writeFileBytes(dir / "image" / "3-1.jpg", "mine");
  Deployment d;
  d.staffSiteBase = site.url();
  ProductCache products;
  products.replace({rowWithId<ProductRow>("1"), rowWithId<ProductRow>("2"),
                    rowWithId<ProductRow>("3"), rowWithId<ProductRow>("../4"),
                    rowWithId<ProductRow>("5"), rowWithId<ProductRow>("6")});
  HttpAccess http;
  EXPECT_EQ(prefetchPictures(http, d, dir.str(), products), 1);
  EXPECT_EQ(readFileBytes(dir / "image" / "1-1.jpg"), "\xFF\xD8jpegbytes");
  EXPECT_FALSE(std::filesystem::exists(dir / "image" / "2-1.jpg"));  // 404: no file
  EXPECT_FALSE(std::filesystem::exists(dir / "image" / "5-1.jpg"));  // 404 of 200 bytes
  EXPECT_FALSE(std::filesystem::exists(dir / "image" / "6-1.jpg"));  // over the cap
  EXPECT_EQ(readFileBytes(dir / "image" / "3-1.jpg"), "mine");       // not fetched again
  // An existing local file is kept, and no request is made for it.
  for (const auto& r : site.requests()) EXPECT_NE(r.path, "/uploads/lxdz/3.jpg");
}

}  // namespace
