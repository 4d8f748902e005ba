// The mall's goods and pictures over real HTTP: the goods pages of a seller
// session, the picture upload as the program sends it and what it refuses,
// and that the mall's and the staff site's uploads never reach each other's
// pictures or another station's.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "accounts.h"
#include "data/atomic_file.h"
#include "data/http_access.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "goods_store.h"
#include "mall/mall_client.h"
#include "seller_store.h"
#include "services.h"
#include "support/cloud_env.h"

namespace {

namespace fs = std::filesystem;

// Encodes a solid red square of side by side pixels in the given Qt image format, so the bytes are
// a real picture of that type.
std::string imageBytes(const char* format, int side = 40) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

struct Answer {
  int status = 0;
  std::string body;
};

class MallGoodsService : public ::testing::Test {
 protected:
  // Both folders are needed because the tests check the uploaded files directly on disk.
  void SetUp() override {
    REQUIRE_CLOUD();
    ASSERT_FALSE(cloudConfig().mallDir.empty());
    ASSERT_FALSE(cloudConfig().staffSiteDir.empty());
  }

  // The pid and a per-process counter make each name unique. The third call in process 812, for
  // example, gives "g812x2".
  static std::string uniqueName() {
    static std::atomic<int> counter{0};
    return "g" + std::to_string(::getpid()) + "x" + std::to_string(counter++);
  }

  // A seller of a shop of its own, signed in: its cookies; *shop its id.
  std::string sellerSession(const std::string& name, int* shop) {
    SellerStore sellers(cloudAdmin());
    *shop = sellers.putSeller(name, "pw1");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from void functions
    // and this one returns the cookies.
    EXPECT_GT(*shop, 0);
    HttpRequest r;
    r.url = cloudDeployment().mallBase + "/seller_api/Login/login";
    r.method = HttpMethod::Post;
    r.bodyBytes = "username=" + name + "&password=pw1";
    HttpReply reply;
    // The raw form body is sent without encoding, as the station sends it, and the session cookies
    // the answer set are collected in reply.
    http_.request(r, &reply);
    EXPECT_FALSE(reply.cookies.empty());
    return reply.cookies;
  }

  Answer post(const std::string& url, const std::string& cookie, const std::string& body,
              const std::string& contentType = "") {
    HttpRequest r;
    r.url = url;
    r.method = HttpMethod::Post;
    r.cookies = cookie;
    r.bodyBytes = body;
    // The header is added only when a type is given, so plain form posts go without one.
    if (!contentType.empty()) r.extraHeaders = "Content-Type:" + contentType;
    HttpReply reply;
    Answer a;
    a.body = text::utf8ToLocal(http_.fetch(r, &reply));
    a.status = reply.statusCode;
    return a;
  }

  // An upload as the program sends it (single quotes in the part header).
  Answer upload(const std::string& url, const std::string& cookie, const std::string& fileName,
                const std::string& bytes) {
    // MallClient's own body and boundary are used, so the bytes on the wire are exactly the
    // program's.
    return post(url, cookie, MallClient::pictureUploadBody(fileName, bytes),
                std::string("multipart/form-data; boundary=") + MallClient::kUploadBoundary);
  }

  std::string mallUpload(int shop) {
    return cloudDeployment().mallBase + "/upload.php?shop=shop" + std::to_string(shop);
  }
  // Shop 12 and "77-1.jpg", for example, give <mallDir>/public/uploads/images/shop12/77-1.jpg.
  fs::path mallPicture(int shop, const std::string& name) {
    return fs::path(cloudConfig().mallDir) / "public" / "uploads" / "images" /
           ("shop" + std::to_string(shop)) / name;
  }
  fs::path staffPicture(const std::string& folder, const std::string& name) {
    return fs::path(cloudConfig().staffSiteDir) / "uploads" / folder / name;
  }

  HttpAccess http_;
};

TEST_F(MallGoodsService, UploadTakesTheProgramsFormAndRefusesWhatIsNoPictureOfTheShop) {
  int shop = 0, other = 0;
  const std::string cookie = sellerSession(uniqueName(), &shop);
  const std::string otherCookie = sellerSession(uniqueName(), &other);
  // Each seller gets a fresh shop, so the two shop folders hold nothing from earlier runs.
  const std::string jpeg = imageBytes("JPG");

  // The program's single quotes, and the usual double quotes.
  ASSERT_EQ(upload(mallUpload(shop), cookie, "77-1.jpg", jpeg).body, "上传成功");
  EXPECT_EQ(files::readWhole(mallPicture(shop, "77-1.jpg").string()), jpeg);
  // A hand-built multipart body with double-quoted parameters and a boundary of its own.
  const std::string boundary = "XyZ";
  const Answer quoted =
      post(mallUpload(shop), cookie,
           "--" + boundary +
               "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"77-2.jpg\"\r\n"
               "Content-Type: image/jpeg\r\n\r\n" +
               jpeg + "\r\n--" + boundary + "--\r\n",
           "multipart/form-data; boundary=" + boundary);
  EXPECT_EQ(quoted.body, "上传成功");
  EXPECT_EQ(files::readWhole(mallPicture(shop, "77-2.jpg").string()), jpeg);
  // And the store serves it.
  HttpRequest get;
  get.url = cloudDeployment().mallBase + "/public/uploads/images/shop" + std::to_string(shop) +
            "/77-2.jpg";
  HttpReply reply;
  EXPECT_EQ(http_.fetch(get, &reply), jpeg);
  EXPECT_EQ(reply.statusCode, 200);

  struct Case {
    const char* what;
    std::string url, cookie, name, bytes;
    int status;
  };
  // The first four bytes of a real JPEG followed by 1,126,400 filler bytes, so the start looks
  // right and only the size is wrong.
  const std::string oversize = jpeg.substr(0, 4) + std::string(1100 * 1024, 'x');
  // Content and name faults are 400, size is 413, and a session that is missing, dead or for
  // another shop is 403. All of them are under the 78-* names so the checks afterwards can see
  // that nothing was written.
  const Case refused[] = {
      {"a PNG", mallUpload(shop), cookie, "78-1.jpg", imageBytes("PNG"), 400},
      {"JPEG start, then no picture", mallUpload(shop), cookie, "78-1.jpg", jpeg.substr(0, 40),
       400},
      {"too large", mallUpload(shop), cookie, "78-1.jpg", oversize, 413},
      {"slot 7", mallUpload(shop), cookie, "78-7.jpg", jpeg, 400},
      {"no slot", mallUpload(shop), cookie, "78.jpg", jpeg, 400},
      {"a path", mallUpload(shop), cookie, "../78-1.jpg", jpeg, 400},
      {"another shop in the query", mallUpload(other), cookie, "78-1.jpg", jpeg, 403},
      {"no session", mallUpload(shop), "", "78-1.jpg", jpeg, 403},
      {"an expired session", mallUpload(shop), "PHPSESSID=x; seller_auth=y", "78-1.jpg", jpeg, 403},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const Answer a = upload(c.url, c.cookie, c.name, c.bytes);
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_NE(a.body, "上传成功");
  }
  EXPECT_FALSE(fs::exists(mallPicture(shop, "78-1.jpg")));
  // The "another shop" case used the first seller's cookie against the second shop's folder, so
  // that folder must stay empty as well.
  EXPECT_FALSE(fs::exists(mallPicture(other, "78-1.jpg")));
  (void)otherCookie;
}

// The staff site's upload is a station's own folder, on its own listener: a
// station named like a shop, or naming another station, never writes into
// the mall's pictures or another station's; "lxdz" is no station's.
TEST_F(MallGoodsService, MallAndStaffSiteUploadsKeepTheirOwnNamespaces) {
  int shop = 0;
  const std::string mallCookie = sellerSession(uniqueName(), &shop);
  const std::string jpeg = imageBytes("JPG");
  // A 60-pixel picture gives different bytes from jpeg, so reading a file tells which upload wrote
  // it.
  const std::string other = imageBytes("JPG", 60);
  ASSERT_EQ(upload(mallUpload(shop), mallCookie, "5-1.jpg", jpeg).body, "上传成功");

  // A station whose account is named like that shop's folder.
  const std::string lookalike = "shop" + std::to_string(shop);
  int lookalikeShop = 0;
  // Signing this account in as a seller gives it a shop id of its own, lookalikeShop, which
  // differs from shop.
  const std::string cookie = sellerSession(lookalike, &lookalikeShop);
  const std::string staffBase = cloudDeployment().staffSiteBase;
  ASSERT_NE(staffBase, cloudDeployment().mallBase);
  // On the staff site the folder is the account name from the query, and the picture name has no
  // slot.
  EXPECT_EQ(upload(staffBase + "/upload.php?shop=" + lookalike, cookie, "5.jpg", other).body,
            "上传成功");
  EXPECT_EQ(files::readWhole(staffPicture(lookalike, "5.jpg").string()), other);
  // The staff upload for the look-alike name must leave the mall's file of that shop as it was.
  EXPECT_EQ(files::readWhole(mallPicture(shop, "5-1.jpg").string()), jpeg);
  // Its picture is served by the staff site.
  HttpRequest get;
  get.url = staffBase + "/uploads/" + lookalike + "/5.jpg";
  EXPECT_EQ(http_.fetch(get), other);

  struct Case {
    const char* what;
    std::string url, name;
  };
  // The look-alike's cookie is used against the mall's folder, against shop-style folders (its own
  // shop id and the next one), against the shared folder, and with a slot-style name.
  const Case refused[] = {
      {"the mall's upload naming the shop of the look-alike folder", mallUpload(shop), "5-1.jpg"},
      {"the staff site's upload with a shop's query",
       staffBase + "/upload.php?shop=shop" + std::to_string(lookalikeShop), "5.jpg"},
      {"another station's folder",
       staffBase + "/upload.php?shop=shop" + std::to_string(lookalikeShop + 1), "5.jpg"},
      {"the shared pictures", staffBase + "/upload.php?shop=lxdz", "5.jpg"},
      {"a slot name on the staff site", staffBase + "/upload.php?shop=" + lookalike, "5-1.jpg"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const Answer a = upload(c.url, cookie, c.name, other);
    EXPECT_NE(a.body, "上传成功");
    EXPECT_NE(a.status, 200);
  }
  // After all the refusals the mall's picture is still the first upload.
  EXPECT_EQ(files::readWhole(mallPicture(shop, "5-1.jpg").string()), jpeg);
  EXPECT_FALSE(fs::exists(staffPicture("lxdz", "5.jpg")));
  // No account can be named like the shared folder, in any letter case, so no station can own it.
  for (const char* name : {"lxdz", "LXDZ", "LxDz"}) EXPECT_FALSE(isValidAccountName(name)) << name;
}

// The goods pages: a form with encoded values arrives intact, the list gives
// six items per goods, and a shop deletes only its own goods.
TEST_F(MallGoodsService, GoodsAreAddedListedAndDeletedPerShop) {
  int shop = 0, other = 0;
  const std::string cookie = sellerSession(uniqueName(), &shop);
  const std::string otherCookie = sellerSession(uniqueName(), &other);
  const std::string base = cloudDeployment().mallBase + "/seller_api/";
  // A picture path in the session's own shop, given as it is stored relative to the uploads
  // folder.
  const std::string picture = "images/shop" + std::to_string(shop) + "/9-1.jpg";
  const Answer added = post(base + "Goods/add/cid/3", cookie,
                            "image=" + MallClient::queryValue(picture) +
                                "&name=" + MallClient::queryValue("A&B=C+D%E#F <b>奶</b>") +
                                "&location=" + MallClient::queryValue("城东&区") +
                                "&market_price=2.50&price=0.01&status=1&gallery[0-0][image]=" +
                                MallClient::queryValue(picture));
  // A success answer is the success text, a "<br />" and then the new id, which is cut out below.
  ASSERT_EQ(added.body.rfind("新增成功<br />", 0), 0u) << added.body;
  const std::string id = added.body.substr(std::string("新增成功<br />").size());
  ASSERT_TRUE(isDigits(id));

  const Answer list = post(base + "goods/index", cookie, "");
  // Six items for the goods, each closed by "<br />": id, name, market price, price, status,
  // location.
  EXPECT_EQ(list.body,
            id + "<br />A&B=C+D%E#F <b>奶</b><br />2.50<br />0.01<br />1<br />城东&区<br />");
  // The second shop's list is empty because its session sees only its own goods.
  EXPECT_EQ(post(base + "goods/index", otherCookie, "").body, "");

  struct Case {
    const char* what;
    std::string body;
  };
  // Each case must get 400 with no success text: an empty name, an exponent price, a gallery
  // picture of the other shop, and a path out of the store.
  const Case refused[] = {
      {"no name", "name=&market_price=1"},
      {"a float price", "name=x&market_price=1e5"},
      {"another shop's picture", "name=x&market_price=1&gallery[0-1][image]=images/shop" +
                                     std::to_string(other) + "/9-1.jpg"},
      {"a picture outside the store", "name=x&market_price=1&image=../../deployment.ini"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const Answer a = post(base + "Goods/add/cid/3", cookie, c.body);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body.find("新增成功"), std::string::npos);
  }

  // Another shop's delete answers "0", and an id with extra SQL-like text is refused as 400.
  EXPECT_EQ(post(base + "Goods/del?id=" + id, otherCookie, "").body, "0");
  EXPECT_EQ(post(base + "Goods/del?id=" + id + "%20or%201", cookie, "").status, 400);
  HttpRequest page;
  page.url = cloudDeployment().mallBase + "/shop/goods/detail/id/" + id;
  const std::string detail = http_.fetch(page);
  EXPECT_NE(detail.find("/public/uploads/" + picture), std::string::npos);
  // The detail page must not carry the name's markup raw.
  EXPECT_EQ(detail.find("<b>奶"), std::string::npos);
  // The own shop's delete answers "1", after which its list is empty again.
  EXPECT_EQ(post(base + "Goods/del?id=" + id, cookie, "").body, "1");
  EXPECT_EQ(post(base + "goods/index", cookie, "").body, "");
}

// Goods/delpic takes a picture out of the session's own shop only: the same
// name in another shop stays, and a name that is no goods picture's (a
// path out of the store) is refused.
TEST_F(MallGoodsService, APictureIsDeletedFromTheOwnShopOnly) {
  int shop = 0, other = 0;
  const std::string cookie = sellerSession(uniqueName(), &shop);
  const std::string otherCookie = sellerSession(uniqueName(), &other);
  const std::string jpeg = imageBytes("JPG");
  // Both shops hold a picture of the same name, so a delete that reached the wrong folder would
  // show.
  ASSERT_EQ(upload(mallUpload(shop), cookie, "31-2.jpg", jpeg).body, "上传成功");
  ASSERT_EQ(upload(mallUpload(other), otherCookie, "31-2.jpg", jpeg).body, "上传成功");
  const std::string base = cloudDeployment().mallBase + "/seller_api/";
  const std::string picture = "images/shop" + std::to_string(shop) + "/31-2.jpg";
  // The same picture is set in two gallery entries of one goods item.
  const Answer added =
      post(base + "Goods/add/cid/3", cookie,
           "name=x&market_price=1&gallery[0-1][image]=" + MallClient::queryValue(picture) +
               "&gallery[0-3][image]=" + MallClient::queryValue(picture));
  ASSERT_EQ(added.body.rfind("新增成功<br />", 0), 0u) << added.body;

  // A traversal path, a picture name no goods item uses, and an empty name are each refused as
  // 400.
  for (const char* name : {"../../deployment.ini", "31-7.jpg", ""}) {
    EXPECT_EQ(post(base + "Goods/delpic", cookie, std::string("name=") + name).status, 400) << name;
  }
  EXPECT_EQ(post(base + "Goods/delpic", cookie, "name=31-2.jpg").body, "1");
  EXPECT_FALSE(fs::exists(mallPicture(shop, "31-2.jpg")));
  // Only the session's folder loses the file, and the other shop's picture of the same name stays.
  EXPECT_TRUE(fs::exists(mallPicture(other, "31-2.jpg")));
  HttpRequest page;
  page.url = cloudDeployment().mallBase + "/shop/goods/detail/id/" +
             added.body.substr(std::string("新增成功<br />").size());
  // Once deleted, the picture is also gone from the goods item's page.
  EXPECT_EQ(http_.fetch(page).find("31-2.jpg"), std::string::npos);
  // Again: nothing left to take out, still done.
  EXPECT_EQ(post(base + "Goods/delpic", cookie, "name=31-2.jpg").body, "1");
}

}  // namespace

namespace {

// Without a listener of its own the staff site's pages share the mall's,
// and its front page (what the staff's QR code opens) is still its own.
TEST(StaffSiteOnTheMallsListener, FrontPageIsTheStaffSites) {
  // The server is built in the test, with both services on one httplib server, so no second
  // listener exists.
  REQUIRE_CLOUD();
  httplib::Server server;
  registerMallService(server, cloudAdmin());
  registerStaffSiteService(server, cloudAdmin(), false);
  // bind_to_any_port picks a free port and returns -1 when binding fails.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // listen_after_bind blocks, so it runs on its own thread.
  std::thread listener([&server] { server.listen_after_bind(); });
  httplib::Client client("127.0.0.1", port);
  auto res = client.Get("/");
  // The server is stopped and the thread joined before any ASSERT can return, because destroying a
  // thread that is still joinable calls std::terminate.
  server.stop();
  listener.join();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("配送员"), std::string::npos);
}

}  // namespace
