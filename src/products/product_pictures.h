// The products' pictures on this workstation: "image/<id>-1.jpg" in the
// station folder, fetched from the staff site when missing.
#pragma once

#include <atomic>
#include <string>

#include "station/caches.h"

class HttpAccess;
struct Deployment;

// Fetches the picture of every product whose "image/<id>-1.jpg" is missing
// in the station folder from the staff site's "/uploads/lxdz/<id>.jpg".
// Returns the number of pictures written.
int prefetchPictures(HttpAccess& http, const Deployment& deployment,
                     const std::string& stationFolder, const ProductCache& products,
                     const std::atomic<bool>* stop = nullptr);
