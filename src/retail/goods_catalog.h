// The retail goods (table 商品资料): the goods view's rows, searching,
// deletion, and the goods edit window's logic (add, modify, batch import of
// the cloud products). Windows only show a GoodsEditor's form and forward the
// clicks; every check, message and statement is here.
#pragma once

#include <string>
#include <vector>

#include "station/caches.h"

class Prompts;
class RetailDatabase;
class RecordSet;
class TextGrid;

struct Goods {
  std::string name, spec, unit, price, code, barcode, supplier;
};

class GoodsCatalog {
 public:
  // The goods view's column titles.
  static const std::vector<std::string>& columns();

  GoodsCatalog(RetailDatabase& db, Prompts& prompts) : db_(db), prompts_(prompts) {}

  // Every good ("select * from 商品资料").
  std::vector<Goods> all();
  // Goods whose pinyin code contains the PinyinCode of the search text.
  std::vector<Goods> byCode(const std::string& searchText);
  // The goods picker's list: barcode, pinyin code or name containing the
  // text.
  std::vector<Goods> pickerMatches(const std::string& text);

  // The list's rows := the goods, numbered 1..n; the price exactly as
  // stored, to the fen ("12345.67", "0.1", "3").
  static void fill(TextGrid& list, const std::vector<Goods>& goods);
  // The same for goods read for the list only: their texts move into it.
  static void fill(TextGrid& list, std::vector<Goods>&& goods);
  static std::vector<std::string> listRow(int number, const Goods& good);
  // The good of a list row.
  static Goods fromList(const TextGrid& list, int row);

  // Deletes the good of the list's current row after asking; renumbers the
  // list in every case. False when nothing was deleted.
  bool remove(TextGrid& list);

 private:
  std::vector<Goods> read(RecordSet rows);

  RetailDatabase& db_;
  Prompts& prompts_;
};

class GoodsEditor {
 public:
  enum class Mode { Add, Modify };
  enum class Field { None, Name, Code, Spec, Price, Supplier, Unit, Barcode };
  // Refused: a check or the statement failed, the window stays. KeepOpen: a
  // good was added and the window stays for the next one. Close: done.
  enum class Outcome { Refused, KeepOpen, Close };

  struct Form {
    std::string name, code, spec, price, unit, barcode;
    std::vector<std::string> suppliers;  // the choice's entries, table order
    int supplierIndex = -1;              // -1: no supplier chosen
    bool keepAdding = false;             // "保留当前数据，继续添加商品。"
  };

  static constexpr const char* kNoRight = "权限不够！请联系管理员";
  // A unit price beyond this (in fen) is refused: no counter sells at it,
  // and every figure below it is stored and read back to the fen.
  static constexpr long long kMostPrice = 9'999'999'999;
  static constexpr const char* kPriceTooHigh = "单价不能超过99999999.99";
  // The product form's words for a price with more than two decimals.
  static constexpr const char* kPriceDecimals = "单价只能是数字，最多两位小数";
  static constexpr const char* kEmptyCode = "拼音码不能为空，请输入商品名称的拼音首字母";
  // The unit choice's entries.
  static const std::vector<std::string>& unitChoices();

  // The roles that may add and modify goods are the ones found within
  // "超级管理员站长" (超级管理员, 站长, 管理员); otherwise the message box
  // kNoRight is shown and false returned.
  static bool checkRole(Prompts& prompts, const std::string& role);

  // `list` is the goods view the editor appends to or rewrites.
  GoodsEditor(RetailDatabase& db, Prompts& prompts, TextGrid& list);

  // Add mode: empty boxes, the supplier choice filled.
  void beginAdd();
  // Modify mode for a data row of the list; false when the row is none.
  bool beginModify(int row);

  Mode mode() const { return mode_; }
  std::string caption() const { return mode_ == Mode::Add ? "添加商品" : "修改商品"; }
  std::string buttonText() const { return mode_ == Mode::Add ? "添加" : "修改"; }
  Form& form() { return form_; }
  const std::string& oldName() const { return oldName_; }
  // The field that gets the focus after a refusal.
  Field focus() const { return focus_; }

  // The name box changed: the pinyin code box is refilled.
  void nameChanged(const std::string& name);
  // "添加"/"修改": the checks, then the statement. The form is rewritten
  // with the cleaned texts.
  Outcome submit();
  // "批量导入": every cached product added in turn (the duplicates and other
  // refusals are told one by one), then "导入 n 个，跳过 m 个". The goods go
  // to the second supplier of the choice, else the only one, else to the
  // default supplier, which is added for them. Nothing when the list is
  // empty. Returns the number of goods added.
  int importProducts(const std::vector<ProductRow>& products);

 private:
  Outcome refuse(const std::string& message, Field field);
  bool nameTaken(const std::string& name);

  RetailDatabase& db_;
  Prompts& prompts_;
  TextGrid& list_;
  Mode mode_ = Mode::Add;
  Form form_;
  std::string oldName_;
  int row_ = -1;
  Field focus_ = Field::None;
};
