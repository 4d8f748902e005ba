/*
 * Builds the program's shared state from a station folder. The first constructor reads the
 * deployment settings from the folder and delegates; the second wires the one HTTP access into the
 * relay and account clients and routes the retail database's step reports to the progress counter.
 */
#include "station/app_context.h"

#include "station/station_folder.h"

namespace {

Deployment loadDeployment(const std::string& folder) {
  Deployment d;
  d.load(station::deploymentPath(folder));
  return d;
}

}  // namespace

AppContext::AppContext(std::string stationFolder, const Clock& clock, Prompts& prompts)
    : AppContext(stationFolder, loadDeployment(stationFolder), clock, prompts) {}

// Members initialize in declaration order, so folder_, deployment_ and http_ exist before
// settings_, relay_ and account_ take them; the moved-from parameter is not used after folder_.
AppContext::AppContext(std::string stationFolder, Deployment deployment, const Clock& clock,
                       Prompts& prompts)
    : folder_(std::move(stationFolder)),
      deployment_(std::move(deployment)),
      clock_(clock),
      prompts_(prompts),
      settings_(folder_),
      relay_(http_, deployment_.relayBase, deployment_.relayKey),
      account_(http_, deployment_, clock_),
      remembered_(folder_),
      records_(folder_),
      retail_(RetailDatabase::pathIn(folder_)) {
  if (!deployment_.extraCaFile.empty()) http_.setExtraCaFile(deployment_.extraCaFile);
  // The retail database's long steps (the summary of an older file built
  // when it is opened, a restore) show in the progress window.
  retail_.setProgress(StepProgress{[this](long total, const std::string& what, bool stoppable) {
                                     progress_.start(total, what, stoppable);
                                   },
                                   [this](long done) {
                                     progress_.set(done);
                                     // The step goes on only while no stop has been requested in
                                     // the progress window.
                                     return !progress_.stopRequested();
                                   },
                                   [this] { progress_.finish(); }});
}
