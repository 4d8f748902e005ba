// The administrative-area service "/area/get": the divisions one level below
// a division, for the program's delivery-area window.
//
//   GET /area/get?fid=<id>&callback=<name>&_=<time stamp>
//
// answers the children of <id> as a JSON array of {"id", "name"}, non-ASCII
// characters escaped, wrapped like a JSONP answer: with an empty callback in
// "(" and ")". The top-level ids are the provinces the program has built in
// (1 北京 ... 32 台湾, 84 钓鱼岛, 52993 港澳); an id the data doesn't know,
// or one without divisions below (a town), answers an empty array. An id
// that is not digits, or a callback name that is not a plain identifier, is
// refused with 400; without its data the service answers 503.
#include <httplib.h>

#include <QFile>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "area_tree.h"
#include "replies.h"
#include "services.h"

// Outside any namespace: Q_INIT_RESOURCE declares the resource's initialiser
// at the place of the call.
static void initAreaResource() { Q_INIT_RESOURCE(area); }

namespace {

bool isDigitText(std::string_view s, std::size_t maxLength) {
  if (s.empty() || s.size() > maxLength) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool isIdentifier(std::string_view s) {
  if (s.size() > 64) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    if (!letter && !(i > 0 && c >= '0' && c <= '9') && !(i > 0 && c == '.')) return false;
  }
  return true;
}

}  // namespace

bool AreaTree::parse(std::string_view text, std::string* error) {
  children_.clear();
  count_ = 0;
  // The ids of the current line's ancestors, by depth.
  std::vector<std::string> path;
  std::size_t lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    children_.clear();
    count_ = 0;
    return false;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::size_t depth = 0;
    while (depth < line.size() && line[depth] == '\t') ++depth;
    const std::size_t blank = line.find(' ', depth);
    if (blank == std::string_view::npos || blank + 1 >= line.size()) return fail("no name");
    const std::string_view idPart = line.substr(depth, blank - depth);
    if (!isDigitText(idPart, 12)) return fail("the id is not digits");
    if (depth > path.size()) return fail("deeper than the line before allows");
    path.resize(depth);
    std::string id = depth > 1 ? path.back() + std::string(idPart) : std::string(idPart);
    const std::string parent = depth == 0 ? std::string() : path.back();
    if (depth > 0) {
      std::vector<AreaDivision>& list = children_[parent];
      list.push_back({id, std::string(line.substr(blank + 1))});
    }
    if (children_.count(id)) return fail("repeated id " + id);
    children_[id];
    path.push_back(std::move(id));
    ++count_;
  }
  return true;
}

const std::vector<AreaDivision>& AreaTree::children(const std::string& id) const {
  static const std::vector<AreaDivision> none;
  auto it = children_.find(id);
  return it == children_.end() ? none : it->second;
}

const AreaTree& builtInAreaTree() {
  static const AreaTree tree = [] {
    initAreaResource();
    AreaTree t;
    QFile file(QStringLiteral(":/area/divisions.txt"));
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      std::string error;
      if (!t.parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                   &error)) {
        std::fprintf(stderr, "area data: %s\n", error.c_str());
      }
    }
    return t;
  }();
  return tree;
}

std::string areaReply(const std::vector<AreaDivision>& children, const std::string& callback) {
  nlohmann::json list = nlohmann::json::array();
  for (const AreaDivision& d : children) {
    list.push_back({{"id", std::stoll(d.id)}, {"name", d.name}});
  }
  // ensure_ascii: the outside service writes its names as "\u" escapes.
  return callback + "(" + list.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ")";
}

void registerAreaService(httplib::Server& server, CloudContext&) {
  // Read at start, so a broken resource shows in the log before any request.
  if (builtInAreaTree().size() == 0) std::fprintf(stderr, "area data: not available\n");
  server.Get("/area/get", [](const httplib::Request& req, httplib::Response& res) {
    const std::string fid = req.get_param_value("fid");
    const std::string callback = req.get_param_value("callback");
    if (!isDigitText(fid, 12) || (!callback.empty() && !isIdentifier(callback))) {
      answer(res, "参数不对", 400, kPlainType);
      return;
    }
    const AreaTree& tree = builtInAreaTree();
    if (tree.size() == 0) {
      answer(res, "区域数据不可用", 503, kPlainType);
      return;
    }
    answer(res, areaReply(tree.children(fid), callback), 200,
           "application/javascript; charset=utf-8");
  });
}
