#pragma once
// What the import and export wizards share: a page whose entry, Next and
// completeness are handed in, a file or folder field with its browse button,
// and the wizard's buttons named for screen readers.

#include <QString>
#include <QWidget>
#include <QWizardPage>
#include <functional>

class QLineEdit;
class QToolButton;
class QWizard;

namespace tessellink {

class TWizardPage : public QWizardPage {
  Q_OBJECT
 public:
  TWizardPage(const char* name, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

  std::function<void()> OnEnter;      // each time the page is shown going forward
  std::function<bool()> OnNext;       // false keeps the wizard on the page
  std::function<bool()> CanGoOn;      // the Next (or Finish) button's state
  std::function<int()> Next;          // the page that follows; the wizard's order without it

  void initializePage() override;
  bool validatePage() override;
  bool isComplete() const override;
  int nextId() const override;
  // After CanGoOn's answer changed.
  void Recheck() { emit completeChanged(); }
};

// A line edit with a "..." button that asks for a file (filter given) or a
// folder (no filter).
class TFileField : public QWidget {
  Q_OBJECT
 public:
  TFileField(const char* name, const QString& accessibleName, const QString& filter, bool save,
             QWidget* parent = nullptr);
  static TFileField* Folder(const char* name, const QString& accessibleName, QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);
  QLineEdit* Edit() const { return edit_; }
  QToolButton* BrowseButton() const { return browse_; }

 private:
  void Browse();
  QString filter_;
  bool save_ = false;
  bool folder_ = false;
  QLineEdit* edit_;
  QToolButton* browse_;
};

// Names the wizard's buttons and gives it the header with titles and subtitles.
void SetUpWizard(QWizard& wizard, const char* name, const QString& caption);

}  // namespace tessellink
