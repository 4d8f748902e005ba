// The products' pictures on this workstation: "image/<id>-1.jpg" in the
// station folder, fetched from the staff site when missing.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "station/caches.h"

class HttpAccess;
struct Deployment;

// The largest picture taken from the sites: theirs are 360 by 360 JPEGs of
// a few ten kilobytes, and they take at most one megabyte.
inline constexpr std::size_t kMaxPictureReplyBytes = 2u * 1024 * 1024;

// Fetches the picture of every product whose "image/<id>-1.jpg" is missing
// in the station folder from the staff site's "/uploads/lxdz/<id>.jpg".
// A picture over kMaxPictureReplyBytes is not written (and said so on the
// standard error). Returns the number of pictures written.
int prefetchPictures(HttpAccess& http, const Deployment& deployment,
                     const std::string& stationFolder, const ProductCache& products,
                     const std::atomic<bool>* stop = nullptr);
