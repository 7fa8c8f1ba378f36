#pragma once
// "Bundle Edit": a bundle's title and tags. The tags follow the title while
// they are empty or a part of it, so a bundle named after one tag needs one box.

#include <QDialog>

class QLineEdit;

namespace tessellink {

class IUserQuestions;

inline constexpr const char* kBundleTitleEmpty = "Title can not be empty.";

class TBundleEditForm : public QDialog {
  Q_OBJECT
 public:
  TBundleEditForm(IUserQuestions& questions, const QString& title = {}, const QString& tags = {},
                  QWidget* parent = nullptr);
  QString Title() const;
  QString Tags() const;
  QLineEdit* TitleBox() const { return title_; }
  QLineEdit* TagsBox() const { return tags_; }

 public slots:
  void accept() override;

 private:
  IUserQuestions& questions_;
  QLineEdit* title_;
  QLineEdit* tags_;
};

}  // namespace tessellink
