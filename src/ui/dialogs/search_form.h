#pragma once
// The search dialog ("Search"): a text with its history and the fields to
// search. The main window keeps one for the whole run, so the texts and the
// history stay between uses.

#include <QDialog>

#include "session/main_commands.h"

class QCheckBox;
class QComboBox;

namespace tessellink {

class TSearchForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSearchForm(QWidget* parent = nullptr);

  // The request of the last OK with a text; empty keywords after Cancel.
  TSearchCondition Condition() const;
  QString Text() const;
  const TSearchHistory& History() const { return history_; }
  QComboBox* TextBox() const { return text_; }
  QCheckBox* ScopeBox(int index) const { return scope_[index]; }  // All, Title, Link, Tags, Description

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ReloadHistory();

  TSearchHistory history_;
  QComboBox* text_;
  QCheckBox* scope_[5];
};

}  // namespace tessellink
