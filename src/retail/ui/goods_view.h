// View 1 of the base-data window: the retail goods of the local database.
#pragma once

#include "station/ui/base_data_view.h"

class AppContext;

class GoodsView : public BaseDataView {
 public:
  explicit GoodsView(AppContext& app) : app_(app) {}

  BaseDataKind kind() const override { return BaseDataKind::Goods; }
  std::string captionSuffix() const override { return "本机商品"; }
  std::string exportSuffix() const override { return "-零售商品资料"; }
  std::vector<std::string> columns() const override;

  // All goods; as the sale screen's picker only the goods whose barcode,
  // pinyin code or name contain its search text.
  void load(TextGrid& list) override;
  // Goods whose pinyin code contains the PinyinCode of the text.
  void find(TextGrid& list, const std::string& text) override;
  void showAll(TextGrid& list) override;

  void add(BaseDataWindow& window) override;
  void modify(BaseDataWindow& window) override;
  void remove(BaseDataWindow& window) override;
  // "同步" with "同步检测" (the goods synchronisation).
  void fillMenu(QMenu& menu, BaseDataWindow& window) override;

 private:
  AppContext& app_;
};
