/*
 * Lets JPEG uploads whose part headers use single quotes reach their handlers whole.
 * takeRawUploads installs a pre-routing hook that relabels POSTs to the listed paths as
 * octet-stream and keeps their real content type in a private header. receivePicture then reads
 * the raw body under a cap and recovers that type. It parses the first part with
 * parseMultipartPicture, asks the caller's PicturePlace for a path, checks size and JPEG validity,
 * and writes the file atomically. The hook must be installed on the server before it serves, or
 * the multipart body reaches httplib's own reader.
 */
#include "picture_upload.h"

#include <httplib.h>

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <system_error>

#include "body_limits.h"
#include "data/atomic_file.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "replies.h"

namespace {

// Where takeRawUploads keeps the content type the caller sent.
constexpr const char* kSentType = "X-Upload-Content-Type";

// The value of `name=` in a header's parameters ("a; name='x'; b=\"y\""),
// without its quotes; nothing when missing.
std::optional<std::string> parameter(const std::string& header, const std::string& name) {
  // The first piece (the media type itself) has no "=" and is skipped. Keys are lowercased but
  // `name` is not, so callers pass it in lowercase; " name='file'" yields key "name", value file.
  for (const std::string& piece : text::splitNonEmpty(header, ";")) {
    const auto eq = piece.find('=');
    if (eq == std::string::npos) continue;
    if (text::toLowerAscii(text::trim(piece.substr(0, eq))) != name) continue;
    std::string value = text::trim(piece.substr(eq + 1));
    // Quotes come off only when both ends carry the same mark, so "'x\"" stays as it is and a lone
    // quote character is returned unchanged.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return std::nullopt;
}

bool endsWithJpegEnd(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[bytes.size() - 2]) == 0xFF &&
         static_cast<unsigned char>(bytes.back()) == 0xD9;
}

}  // namespace

std::optional<UploadedPart> parseMultipartPicture(const std::string& contentType,
                                                  const std::string& body) {
  // rfind at position 0 is a prefix test: "Multipart/Form-Data; boundary=x" passes after
  // lowercasing.
  if (text::toLowerAscii(text::trim(contentType)).rfind("multipart/form-data", 0) != 0) {
    return std::nullopt;
  }
  const auto boundary = parameter(contentType, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  const std::string delimiter = "--" + *boundary;
  // One leading CRLF before the first delimiter is tolerated; anything else before it rejects the
  // body.
  std::size_t at = body.rfind("\r\n", 0) == 0 ? 2 : 0;
  if (body.compare(at, delimiter.size(), delimiter) != 0) return std::nullopt;
  at += delimiter.size();
  // The delimiter must be followed by CRLF, so a body that starts with the closing "--boundary--"
  // is refused.
  if (body.compare(at, 2, "\r\n") != 0) return std::nullopt;
  at += 2;
  const auto headersEnd = body.find("\r\n\r\n", at);
  if (headersEnd == std::string::npos) return std::nullopt;
  UploadedPart part;
  bool disposition = false;
  // Only header lines of the first part are scanned; a line without a colon rejects the body, and
  // a later Content-Disposition overwrites an earlier one.
  for (const std::string& line : text::splitNonEmpty(body.substr(at, headersEnd - at), "\r\n")) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    if (text::toLowerAscii(text::trim(line.substr(0, colon))) != "content-disposition") continue;
    const std::string value = line.substr(colon + 1);
    if (text::toLowerAscii(text::trim(value)).rfind("form-data", 0) != 0) return std::nullopt;
    part.field = parameter(value, "name").value_or("");
    part.fileName = parameter(value, "filename").value_or("");
    disposition = true;
  }
  if (!disposition) return std::nullopt;
  const std::size_t contentStart = headersEnd + 4;
  // Only the first part is taken: its content ends at the next CRLF plus delimiter, and any later
  // parts are ignored.
  const auto contentEnd = body.find("\r\n" + delimiter, contentStart);
  if (contentEnd == std::string::npos) return std::nullopt;
  std::string_view content(body.data() + contentStart, contentEnd - contentStart);
  // The program puts one line break more after the file than the form
  // needs; a JPEG ends with its end marker, so that break is not the file's.
  if (content.size() >= 2 && content.substr(content.size() - 2) == "\r\n" &&
      endsWithJpegEnd(content.substr(0, content.size() - 2))) {
    content.remove_suffix(2);
  }
  part.bytes = std::string(content);
  return part;
}

bool isJpegPicture(const std::string& bytes) {
  // Checks the start-of-image marker FF D8 FF cheaply before asking Qt to decode the whole image.
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xD8 ||
      static_cast<unsigned char>(bytes[2]) != 0xFF) {
    return false;
  }
  QImage image;
  return image.loadFromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                            "JPG") &&
         !image.isNull();
}

void takeRawUploads(httplib::Server& server, std::vector<std::string> paths) {
  server.set_pre_routing_handler([paths = std::move(paths)](const httplib::Request& req,
                                                            httplib::Response& res) {
    // This replaces the handler limitBodies set, so it keeps its caps.
    if (refuseOversizeBody(req, res)) return httplib::Server::HandlerResponse::Handled;
    // Only POSTs whose path matches a listed path exactly are relabelled; every other request
    // passes through untouched.
    if (req.method == "POST" && std::find(paths.begin(), paths.end(), req.path) != paths.end()) {
      // The request object is the server's own, not const: only the view
      // given to this hook is.
      auto& request = const_cast<httplib::Request&>(req);
      const std::string sent = request.get_header_value("Content-Type");
      // headers is a multimap, so both names are erased before emplace; this also drops any
      // incoming X-Upload-Content-Type, so the kept type is the one just read.
      request.headers.erase("Content-Type");
      request.headers.erase(kSentType);
      request.headers.emplace("Content-Type", "application/octet-stream");
      request.headers.emplace(kSentType, sent);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

void receivePicture(const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& reader, const PicturePlace& place) {
  // Room for the part's header and the boundaries around the picture.
  constexpr std::size_t kMaxBody = kMaxPictureBytes + 4096;
  // The size test on the digit count comes first: std::stoull throws on values beyond its range,
  // and 13 or more digits exceed kMaxBody anyway.
  const std::string length = req.get_header_value("Content-Length");
  if (!length.empty() && isDigits(length) &&
      (length.size() > 12 || std::stoull(length) > kMaxBody)) {
    answer(res, "图片太大", 413, kPlainType);
    return;
  }
  std::string body;
  bool tooLarge = false;
  const bool read = reader([&](const char* data, std::size_t n) {
    // Returning false stops the reader, which then reports failure too; tooLarge is tested first
    // so that case answers 413, not 400.
    if (body.size() + n > kMaxBody) {
      tooLarge = true;
      return false;
    }
    body.append(data, n);
    return true;
  });
  if (tooLarge) {
    answer(res, "图片太大", 413, kPlainType);
    return;
  }
  if (!read) {
    answer(res, "没有收到图片", 400, kPlainType);
    return;
  }
  // Requests not relabelled by takeRawUploads still work, using their own Content-Type.
  const std::string type = req.has_header(kSentType) ? req.get_header_value(kSentType)
                                                     : req.get_header_value("Content-Type");
  const auto part = parseMultipartPicture(type, body);
  if (!part || part->field != "file") {
    answer(res, "上传格式有误", 400, kPlainType);
    return;
  }
  std::string refusal;
  // The name is judged before the size and JPEG checks, so a bad name is refused even for a valid
  // picture.
  const auto path = place(part->fileName, &refusal);
  if (!path) {
    answer(res, refusal, 400, kPlainType);
    return;
  }
  // kMaxBody leaves 4096 bytes for headers and boundaries, so the picture's own size is checked
  // here.
  if (part->bytes.size() > kMaxPictureBytes) {
    answer(res, "图片太大", 413, kPlainType);
    return;
  }
  if (!isJpegPicture(part->bytes)) {
    answer(res, "只接受JPEG图片", 400, kPlainType);
    return;
  }
  std::error_code ec;
  // A failure to create the folder is not answered here; it shows up as writeAtomically failing,
  // which answers 500.
  std::filesystem::create_directories(path->parent_path(), ec);
  if (!files::writeAtomically(path->string(), part->bytes, 0644)) {
    answer(res, "图片没有保存", 500, kPlainType);
    return;
  }
  answer(res, "上传成功", 200, kPlainType);
}
