// The suppliers (table 供货商): the supplier view's rows, deletion and the
// supplier edit window's logic.
#pragma once

#include <string>
#include <vector>

class Prompts;
class RetailDatabase;
class TextGrid;

struct Supplier {
  std::string name, phone, address, contact, business;
};

class SupplierCatalog {
 public:
  // The supplier view's column titles.
  static const std::vector<std::string>& columns();

  SupplierCatalog(RetailDatabase& db, Prompts& prompts) : db_(db), prompts_(prompts) {}

  // Every supplier, in table order ("select * from 供货商").
  std::vector<Supplier> all();
  // The suppliers whose name, contact or phone contains the text (all of
  // them for an empty text).
  std::vector<Supplier> matching(const std::string& text);
  static void fill(TextGrid& list, const std::vector<Supplier>& suppliers);
  static std::vector<std::string> listRow(int number, const Supplier& s);
  static Supplier fromList(const TextGrid& list, int row);

  // Deletes the supplier of the list's current row after asking (the goods
  // that name it stay as they are); renumbers the list in every case. False
  // when nothing was deleted.
  bool remove(TextGrid& list);

  // The supplier that goods taken over from the cloud products get when the
  // station has named none for them.
  static constexpr const char* kDefaultSupplier = "供货商";
  // Makes sure a supplier of that name is in the table (adds it when it is
  // not); false when it is not there and could not be added.
  static bool ensureSupplier(RetailDatabase& db, const std::string& name);

 private:
  RetailDatabase& db_;
  Prompts& prompts_;
};

class SupplierEditor {
 public:
  enum class Mode { Add, Modify };

  // The boxes: "企业名称：", "企业地址：", "联 系 人：", "电    话：",
  // "主营业务：" (several lines; line breaks as CR LF, which the cleaning
  // removes).
  struct Form {
    std::string name, address, contact, phone, business;
  };

  SupplierEditor(RetailDatabase& db, Prompts& prompts, TextGrid& list);

  void beginAdd();
  // Modify mode for a data row of the list; false when the row is none.
  bool beginModify(int row);

  Mode mode() const { return mode_; }
  std::string caption() const {
    return mode_ == Mode::Add ? "供货商资料【添加】" : "供货商资料【修改】";
  }
  std::string buttonText() const { return mode_ == Mode::Add ? "添加" : "修改"; }
  Form& form() { return form_; }
  const std::string& oldName() const { return oldName_; }

  // "添加"/"修改": true when stored and the window closes. The form is
  // rewritten with the cleaned texts.
  bool submit();

 private:
  RetailDatabase& db_;
  Prompts& prompts_;
  TextGrid& list_;
  Mode mode_ = Mode::Add;
  Form form_;
  std::string oldName_;
  int row_ = -1;
};
