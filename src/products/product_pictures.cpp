/*
 * Walks a snapshot of the product cache. For each product whose picture file is missing, it
 * fetches the picture over HTTP and writes it atomically. It stops early when the stop flag is
 * set, and it counts only the files actually written.
 */
#include "products/product_pictures.h"

#include <cstdio>
#include <filesystem>

#include "data/atomic_file.h"
#include "data/deployment.h"
#include "data/http_access.h"
#include "data/relay_client.h"

int prefetchPictures(HttpAccess& http, const Deployment& deployment,
                     const std::string& stationFolder, const ProductCache& products,
                     const std::atomic<bool>* stop) {
  int written = 0;
  auto list = products.snapshot();
  for (const ProductRow& p : *list) {
    // The flag is checked between products and is also handed to each request, so a long download
    // can be cancelled part-way.
    if (stop && *stop) break;
    // Ids become file names: only digits.
    if (!isDigits(p.id)) continue;
    const std::string path = stationFolder + "/image/" + p.id + "-1.jpg";
    // An existing file is never fetched again, so a picture changed on the site is not picked up
    // here.
    if (std::filesystem::exists(path)) continue;
    HttpRequest req;
    req.url = deployment.staffSiteBase + "/uploads/lxdz/" + p.id + ".jpg";
    req.completeHeaders = false;
    req.cancel = stop;
    req.maxReplyBytes = kMaxPictureReplyBytes;
    HttpReply reply;
    std::string bytes = http.fetch(req, &reply);
    if (HttpAccess::overCap(reply)) {
      std::fprintf(stderr,
                   "milkstation: the picture of product %s is over %zu bytes and was not saved\n",
                   p.id.c_str(), kMaxPictureReplyBytes);
      continue;
    }
    // Only a picture: an error page must not become a file.
    if (bytes.empty() || reply.statusCode != 200) continue;
    // Files are written with mode 0600, and a failed write is not counted.
    if (files::writeAtomically(path, bytes, 0600)) ++written;
  }
  return written;
}
