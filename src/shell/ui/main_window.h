// The main window "澜汐电子": a left panel of navigation buttons, the tab
// control "选择夹1" holding the fifteen pages, and a status line with the
// order time-window text and two progress canvases. It hosts the pages and
// dispatches between them; what each page does is its own.
//
// 900 x 540 is the least size, the one the pages are laid out for. The
// window opens at the size it had when the program last ended (else at most
// of the screen), never larger than the screen; the side panel keeps its
// width and the tab control, with its page, takes the rest.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <string>

#include "shell/ui/main_pages.h"
#include "shell/ui/mascot_window.h"

class AppContext;
struct Session;
class HomePage;
class ProgressCanvas;
class QButtonGroup;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class StationPage;
class ToolsPage;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 540;
  static constexpr int kSidePanelWidth = 160;
  static constexpr int kSlideMilliseconds = 150;
  // The function keys and the Windows virtual-key codes the pages receive.
  static constexpr std::array<std::pair<int, int>, 7> kFunctionKeys{{{Qt::Key_F3, 114},
                                                                     {Qt::Key_F4, 115},
                                                                     {Qt::Key_F5, 116},
                                                                     {Qt::Key_F6, 117},
                                                                     {Qt::Key_F8, 119},
                                                                     {Qt::Key_F9, 120},
                                                                     {Qt::Key_F11, 122}}};

  // With the program's pages (createDefaultPages(app)).
  explicit MainWindow(AppContext& app, QWidget* parent = nullptr);
  // With the given pages, page i at index i; the window takes ownership. A
  // missing page is replaced by a placeholder.
  MainWindow(AppContext& app, const StationPages& pages, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Brings page `index` to the front: the window is disabled meanwhile; when
  // the page changes, the tab control slides in from the window's right edge
  // to the side panel's edge and the page hears pageShown().
  void showTab(int index);
  int currentTab() const;

  StationPage* page(int index) const;
  template <typename P>
  P* pageAs(int index) const {
    return qobject_cast<P*>(page(index));
  }
  HomePage* homePage() const;
  ToolsPage* toolsPage() const;

  QStackedWidget* tabControl() const { return tabs_; }
  // The side button that shows page `index` (0, 1, 2, 14 or 9), or null.
  QPushButton* sideButton(int index) const;
  QPushButton* exitButton() const { return exit_; }
  QLabel* versionLabel() const { return version_; }          // "透明标签3"
  QLabel* orderWindowLabel() const { return orderWindow_; }  // "透明标签12"
  // Who is signed in, and as what, in the status line.
  QLabel* signedInLabel() const { return signedIn_; }
  static std::string signedInText(const Session& session);
  ProgressCanvas* staffCanvas() const { return staffCanvas_; }      // "画板2"
  ProgressCanvas* productCanvas() const { return productCanvas_; }  // "画板1"

  // The status line's text of the order time window.
  void setOrderWindowText(const QString& text);
  // A settlement of the statistics page ("…合计：n元") in the status line,
  // in red; an empty line takes a settlement shown there away again (the
  // prices it was made from changed), and the time window's text is back.
  void showSettlement(const QString& line);
  // "Ver：" + version in the side panel and "软件版本：V" + version on the
  // home page.
  void showVersion(const QString& version);

  // Opens the mascot beside the window and starts it; the same mascot when
  // already open.
  MascotWindow* openMascot();
  MascotWindow* mascot() const { return mascot_; }

  // The window the exit closes besides the mascot (the mall sign-in window).
  void setSignInWindow(QWidget* window) { signInWindow_ = window; }
  // Runs first when the program ends from this window (to stop workers).
  void setBeforeExit(std::function<void()> hook) { beforeExit_ = std::move(hook); }

  // A function key: handed to page 7 or 11 when one of them is current.
  void dispatchFunctionKey(int virtualKey);

 public slots:
  // The exit button: closes the mascot and the sign-in window and ends the
  // application.
  void exitProgram();

 signals:
  // A side button was pressed (after its page was shown): features that add
  // to a side button's click connect here.
  void sideButtonClicked(int index);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildSidePanel(QWidget* parent);
  void buildStatusLine();
  void showStatus(const QString& text, bool alert);
  void placeWorkspace();

  AppContext& app_;
  QWidget* workspace_ = nullptr;
  QWidget* sidePanel_ = nullptr;
  QStackedWidget* tabs_ = nullptr;
  QPropertyAnimation* slide_ = nullptr;
  QButtonGroup* sideGroup_ = nullptr;
  QPushButton* exit_ = nullptr;
  QLabel* version_ = nullptr;
  QLabel* orderWindow_ = nullptr;
  QLabel* signedIn_ = nullptr;
  ProgressCanvas* staffCanvas_ = nullptr;
  ProgressCanvas* productCanvas_ = nullptr;
  QPointer<MascotWindow> mascot_;
  QLabel* logo_ = nullptr;
  QString orderWindowText_;
  bool settlementShown_ = false;
  QPointer<QWidget> signInWindow_;
  std::function<void()> beforeExit_;
  bool ending_ = false;
  // Whether the window's size is kept in the settings when the program ends.
  bool keepSize_ = true;
};
