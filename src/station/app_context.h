// The process-wide state and the service clients of the program, built once
// at start and handed to the controllers that need them (tests build their
// own). Nothing here is a global.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "data/clock.h"
#include "data/deployment.h"
#include "data/http_access.h"
#include "data/record_file.h"
#include "data/relay_client.h"
#include "data/retail_database.h"
#include "station/account_client.h"
#include "station/base_data_opening.h"
#include "station/caches.h"
#include "station/change_notice.h"
#include "station/mall_session.h"
#include "station/new_order_watch.h"
#include "station/remembered_account.h"
#include "station/session.h"
#include "station/settings.h"

class Prompts;

class AppContext {
 public:
  // `stationFolder` holds config.ini and deployment.ini; the deployment
  // settings are read from there unless given.
  AppContext(std::string stationFolder, const Clock& clock, Prompts& prompts);
  AppContext(std::string stationFolder, Deployment deployment, const Clock& clock,
             Prompts& prompts);

  const std::string& stationFolder() const { return folder_; }
  const Deployment& deployment() const { return deployment_; }
  const Clock& clock() const { return clock_; }
  Prompts& prompts() { return prompts_; }
  HttpAccess& http() { return http_; }
  Settings& settings() { return settings_; }
  RelayClient& relay() { return relay_; }
  AccountClient& account() { return account_; }
  RememberedAccount& remembered() { return remembered_; }
  Session& session() { return session_; }
  MallSession& mall() { return mall_; }
  // The new-order watch of the mall orders (poller thread and window).
  NewOrderWatch& newOrderWatch() { return newOrderWatch_; }
  StaffCache& staffCache() { return staffCache_; }
  ProductCache& productCache() { return productCache_; }
  ProgressCounter& progress() { return progress_; }
  // What the direct database connection (the bulk insert of orders) calls
  // while a statement runs: the same wait as the network's, so the windows
  // stay painted and the progress window takes its stop. Installed once at
  // start by the program; given only to the thread that installed it.
  void setDatabaseWaitHook(std::function<void()> hook) {
    databaseWaitHook_ = std::move(hook);
    databaseWaitThread_ = std::this_thread::get_id();
  }
  std::function<void()> databaseWaitHook() const {
    return std::this_thread::get_id() == databaseWaitThread_ ? databaseWaitHook_ : nullptr;
  }
  // The local record files; window thread only.
  RecordFile& records() { return records_; }
  // The retail database "date/dat.mdb"; opened by the retail tab, closed until
  // then (its queries read as no record). Window thread only.
  RetailDatabase& retail() { return retail_; }
  // The base-data window's opening state, kept between openings.
  BaseDataOpening& baseDataOpening() { return baseDataOpening_; }
  // Told after the company settings (Session.workhours) were saved; window
  // thread only.
  ChangeNotice& workhoursChanged() { return workhoursChanged_; }
  // Told after a successful mall sign-in (the cookie and the shop id are
  // set); window thread only.
  ChangeNotice& mallSignedIn() { return mallSignedIn_; }
  // Told after the staff cache was reloaded following a change of the staff
  // (added, modified, deleted, generated); window thread only.
  ChangeNotice& staffChanged() { return staffChanged_; }
  // The current version the account service named at start ("app_bb").
  const std::string& serviceVersion() const { return serviceVersion_; }
  void setServiceVersion(std::string v) { serviceVersion_ = std::move(v); }

 private:
  std::string folder_;
  Deployment deployment_;
  const Clock& clock_;
  Prompts& prompts_;
  HttpAccess http_;
  Settings settings_;
  RelayClient relay_;
  AccountClient account_;
  RememberedAccount remembered_;
  Session session_;
  MallSession mall_;
  NewOrderWatch newOrderWatch_;
  StaffCache staffCache_;
  ProductCache productCache_;
  ProgressCounter progress_;
  std::function<void()> databaseWaitHook_;
  std::thread::id databaseWaitThread_;
  RecordFile records_;
  RetailDatabase retail_;
  BaseDataOpening baseDataOpening_;
  ChangeNotice workhoursChanged_;
  ChangeNotice mallSignedIn_;
  ChangeNotice staffChanged_;
  std::string serviceVersion_;
};
