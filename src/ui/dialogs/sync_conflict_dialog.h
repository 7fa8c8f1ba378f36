#pragma once
// The synchronisation's conflict dialog ("Dialog"): both the local file and
// the online copy changed since the last transfer; the user picks download,
// upload or merge (selected at start).

#include <QDialog>

#include "sync/sync_controller.h"

class QRadioButton;

namespace tessellink {

class TTakeActionDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TTakeActionDlg(QWidget* parent = nullptr);

  // The choice selected (what OK runs).
  SyncChoice Choice() const;
  QRadioButton* ChoiceButton(SyncChoice choice) const { return choices_[static_cast<int>(choice)]; }

 private:
  QRadioButton* choices_[3] = {};
};

}  // namespace tessellink
