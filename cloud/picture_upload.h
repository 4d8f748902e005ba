// Picture uploads of the mall and the staff site: one JPEG in a multipart
// form body, as the station program sends it.
//
// The program writes the part's header with single quotes
// ("Content-Disposition: form-data; name='file'; filename='12-1.jpg'"),
// which httplib's own multipart reader refuses, so the upload paths read the
// body themselves: takeRawUploads marks their requests before httplib looks
// at the body, and receivePicture reads, checks and stores it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

// The largest picture taken: the program sends 360 by 360 JPEGs of a few
// ten kilobytes.
inline constexpr std::size_t kMaxPictureBytes = 1024 * 1024;

// The one part of an upload: its field name, file name and bytes.
struct UploadedPart {
  std::string field, fileName, bytes;
};

// The first part of a multipart body with the boundary of the content type;
// accepts the names in double quotes, single quotes or none. Nothing when
// the body doesn't have that shape.
std::optional<UploadedPart> parseMultipartPicture(const std::string& contentType,
                                                  const std::string& body);
// A whole JPEG image: its start marker, and Qt can decode it.
bool isJpegPicture(const std::string& bytes);

// Lets the server's POSTs to these paths reach their handler with the body
// unread (see above). Set once per server: it is the server's pre-routing
// handler, and keeps the body caps of limitBodies (body_limits.h).
void takeRawUploads(httplib::Server& server, std::vector<std::string> paths);

// Where a checked picture goes: the file's path for its name, or the refusal
// said to the caller (the name is not one this store keeps).
using PicturePlace = std::function<std::optional<std::filesystem::path>(const std::string& fileName,
                                                                        std::string* refusal)>;

// Reads the body (at most kMaxPictureBytes of picture), takes the part
// "file", asks `place` where it goes, checks that it is a JPEG and writes it
// atomically. Answers the request: "上传成功" with 200, or the reason with
// 400 (shape, name, not a JPEG), 413 (too large) or 500 (not stored).
void receivePicture(const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& reader, const PicturePlace& place);
