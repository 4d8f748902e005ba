// The administrative divisions behind the area service: for each id, the
// divisions one level below it, in the order of the data. The data is
// cloud/area/divisions.txt (how it is made and where it comes from:
// cloud/area/SOURCE.md), built into station-cloud as the resource
// ":/area/divisions.txt".
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct AreaDivision {
  std::string id;  // decimal digits
  std::string name;
};

class AreaTree {
 public:
  // Reads the text of divisions.txt: one division a line, tabs for the
  // depth, the id, one blank, the name. Lines without a tab are the top
  // level (their children are what the service answers for their ids); a
  // line one tab deep holds a whole id, a deeper one only what its id adds to
  // its parent's. False, with the line said in *error, when a line has no
  // digits id or name, is deeper than the line before allows, or repeats an id.
  bool parse(std::string_view text, std::string* error = nullptr);
  // The divisions below `id`; empty for an unknown id or one without any.
  const std::vector<AreaDivision>& children(const std::string& id) const;
  std::size_t size() const { return count_; }

 private:
  std::map<std::string, std::vector<AreaDivision>> children_;
  std::size_t count_ = 0;
};

// The tree of the built-in resource, read once; empty when the resource
// does not read (the service then answers an error).
const AreaTree& builtInAreaTree();

// The body the area service answers for the children of a list: a JSON array
// of {"id": number, "name": text}, every character outside ASCII written as
// a "\u" escape, wrapped in "(" and ")" when there is no callback name, else
// in callback + "(" and ")".
std::string areaReply(const std::vector<AreaDivision>& children, const std::string& callback);
