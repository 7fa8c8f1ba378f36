#include "ui/mainwindow/main_window.h"

#include "app/user_questions.h"
#include "common/errors.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"

namespace tessellink {

TBkMainForm::TBkMainForm(TBookmarkSession& session, TXMLAppSettingType& settings, IUserQuestions& questions,
                         QWidget* parent)
    : QMainWindow(parent), session_(session), settings_(settings), questions_(questions) {
  setObjectName("BkMainForm");
  setAccessibleName("Tessellink");
  resize(900, 600);
  UpdateTitle();
}

TBkMainForm::~TBkMainForm() = default;

void TBkMainForm::OpenDocument(const QString& file) {
  try {
    session_.Open(file.toStdString());
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
  }
  UpdateTitle();
}

void TBkMainForm::ShowAddBookmark(const QString&, const QString&) {}

void TBkMainForm::UpdateTitle() {
  const auto& file = session_.File();
  setWindowTitle(file.empty() ? QStringLiteral("Tessellink")
                              : QString::fromStdString(file.filename().string()) + QStringLiteral(" - Tessellink"));
}

}  // namespace tessellink
