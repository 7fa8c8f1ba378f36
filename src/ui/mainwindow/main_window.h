#pragma once
// The main window: the views over the open document, its menus, tool bars
// and status bar. Everything it shows comes from the session and the models
// over it; the window only wires them to widgets and actions.

#include <QMainWindow>
#include <filesystem>

namespace tessellink {

class TBookmarkSession;
class TXMLAppSettingType;
class IUserQuestions;

class TBkMainForm : public QMainWindow {
  Q_OBJECT
 public:
  TBkMainForm(TBookmarkSession& session, TXMLAppSettingType& settings, IUserQuestions& questions,
              QWidget* parent = nullptr);
  ~TBkMainForm() override;

 public slots:
  // What a hand-over from a second start asks for.
  void OpenDocument(const QString& file);
  void ShowAddBookmark(const QString& address, const QString& title);

 private:
  void UpdateTitle();

  TBookmarkSession& session_;
  TXMLAppSettingType& settings_;
  IUserQuestions& questions_;
};

}  // namespace tessellink
