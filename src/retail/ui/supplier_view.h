// View 2 of the base-data window: the suppliers of the local database.
#pragma once

#include "station/ui/base_data_view.h"

class AppContext;

class SupplierView : public BaseDataView {
 public:
  explicit SupplierView(AppContext& app) : app_(app) {}

  BaseDataKind kind() const override { return BaseDataKind::Suppliers; }
  std::string captionSuffix() const override { return "供应商资料"; }
  std::string exportSuffix() const override { return "-供货商资料"; }
  std::vector<std::string> columns() const override;

  void load(TextGrid& list) override;
  // Suppliers whose name, contact or phone contains the text.
  void find(TextGrid& list, const std::string& text) override;
  void showAll(TextGrid& list) override { load(list); }
  void add(BaseDataWindow& window) override;
  void modify(BaseDataWindow& window) override;
  void remove(BaseDataWindow& window) override;

 private:
  AppContext& app_;
};
