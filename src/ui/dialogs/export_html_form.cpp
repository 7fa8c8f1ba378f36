/*
 * The dialog lets the user pick an output file, a style and the fields for a templated export of
 * the records it was handed. The constructor fills the widgets from a TExportFormatter over the
 * data folder: its styles, field titles, checked titles and last output path. Changing the style
 * rewrites the file name's extension through ChangeStyleExtension. accept builds a fresh
 * formatter, loads the chosen style and writes the records. Any std::exception is shown through
 * IUserQuestions and the dialog stays open, so it closes only after a successful export.
 */
#include "ui/dialogs/export_html_form.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/user_questions.h"
#include "common/comma_text.h"
#include "common/text.h"

namespace tessellink {

namespace {
// Converts using the explicit size, because a string_view need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

TExportHtmlForm::TExportHtmlForm(std::filesystem::path dataFolder, std::vector<const TBmkRec*> records,
                                 IUserQuestions& questions, QWidget* parent, TShortDateFormatter shortDate)
    : QDialog(parent),
      dataFolder_(std::move(dataFolder)),
      records_(std::move(records)),
      questions_(questions),
      shortDate_(std::move(shortDate)) {
  setObjectName("TExportHtmlForm");
  setAccessibleName("Export");
  setWindowTitle("Export");
  setSizeGripEnabled(true);

  edtFile_ = new QLineEdit(this);
  edtFile_->setObjectName("edtFile");
  edtFile_->setAccessibleName("Export to");
  auto* browse = new QToolButton(this);
  browse->setObjectName("btnBrowse");
  browse->setText("...");
  browse->setAccessibleName("Browse for the export file");
  // The field's current text is the starting path; a cancelled file dialog returns an empty
  // string, which leaves the field unchanged.
  connect(browse, &QToolButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getSaveFileName(this, "Export to", edtFile_->text());
    if (!chosen.isEmpty()) edtFile_->setText(chosen);
  });
  lstFields_ = new QListWidget(this);
  lstFields_->setObjectName("lstFields");
  lstFields_->setAccessibleName("Fields");
  cbStyle_ = new QComboBox(this);
  cbStyle_->setObjectName("cbStyle");
  cbStyle_->setAccessibleName("Style");
  cbStyle_->view()->setAccessibleName("Style choices");

  // This formatter only lasts for the constructor: its lists are copied into the widgets, and
  // accept builds its own formatter.
  const TExportFormatter formatter(dataFolder_, shortDate_);
  for (const std::string& style : formatter.Styles()) cbStyle_->addItem(Q(style));
  if (cbStyle_->count() > 0) cbStyle_->setCurrentIndex(0);
  const std::vector<std::string> checked = formatter.Checked();
  for (const std::string& title : formatter.Titles()) {
    auto* item = new QListWidgetItem(Q(title), lstFields_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    bool on = false;
    // A title is checked when any remembered name equals it after LowerCase on both sides, so a
    // remembered "url" checks a title "URL".
    for (const std::string& c : checked) on = on || LowerCase(c) == LowerCase(title);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  edtFile_->setText(Q(formatter.Output().string()));
  // Connected only after the combo box and the file box are filled, so filling them does not
  // rewrite the remembered output name.
  connect(cbStyle_, &QComboBox::currentIndexChanged, this, &TExportHtmlForm::StyleChanged);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edtFile_, 1);
  fileRow->addWidget(browse);
  auto* exportTo = new QGroupBox("Export to", this);
  exportTo->setLayout(fileRow);
  auto* fieldsBox = new QGroupBox("Fields", this);
  auto* fieldsColumn = new QVBoxLayout(fieldsBox);
  fieldsColumn->addWidget(lstFields_);
  auto* styleBox = new QGroupBox("Style", this);
  auto* styleColumn = new QVBoxLayout(styleBox);
  styleColumn->addWidget(cbStyle_);
  styleColumn->addStretch();

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  ok->setAccessibleName("Ok");
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("Button4");
  cancel->setAccessibleName("Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &TExportHtmlForm::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TExportHtmlForm::reject);

  auto* middle = new QHBoxLayout;
  middle->addWidget(fieldsBox, 1);
  middle->addWidget(styleBox, 1);
  auto* column = new QVBoxLayout(this);
  column->addWidget(exportTo);
  column->addLayout(middle, 1);
  column->addWidget(buttons);
  resize(480, 360);
}

TExportHtmlForm::~TExportHtmlForm() = default;

void TExportHtmlForm::StyleChanged() {
  // The new name is derived from the current text and the newly selected style name, so a path the
  // user typed keeps its folder and base.
  edtFile_->setText(Q(ChangeStyleExtension(edtFile_->text().toStdString(), cbStyle_->currentText().toStdString())));
}

void TExportHtmlForm::accept() {
  // An empty name is refused before any formatter is built or the ini file is read.
  if (edtFile_->text().isEmpty()) {
    questions_.ShowError("Export filename is needed.");
    return;
  }
  try {
    TExportFormatter formatter(dataFolder_, shortDate_);
    // The style name is lowercased before loading, whatever case the combo box shows.
    formatter.LoadStyle(LowerCase(cbStyle_->currentText().toStdString()));
    std::vector<std::string> fields;
    for (int i = 0; i < lstFields_->count(); ++i)
      if (lstFields_->item(i)->checkState() == Qt::Checked) fields.push_back(lstFields_->item(i)->text().toStdString());
    // Checked captions are taken in list order, joined as comma text and lowercased as a whole,
    // then written with the records in the order given to the constructor.
    formatter.Export(records_, LowerCase(JoinCommaText(fields)), edtFile_->text().toStdString());
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
    return;
  }
  QDialog::accept();
}

}  // namespace tessellink
