#include "windows/category/category_dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/text_byte_limit.h"
#include "collection/text_cut.h"

CategoryNameDlg::CategoryNameDlg(const char* caption, const char* prompt, int editId,
                                 QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(caption));
    auto* layout = new QVBoxLayout(this);
    prompt_ = new QLabel(QString::fromUtf8(prompt), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QString::number(editId));
    // A longer name would be filed under a cut name that no longer matches its tree item: the
    // field takes no more than the catalog keeps.
    LimitTextBytes(*edit_);
    prompt_->setBuddy(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("IDCANCEL");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    // Wide enough for a long category name.
    edit_->setMinimumWidth(edit_->fontMetrics().averageCharWidth() * 40);
    edit_->setFocus();
}

std::string CategoryNameDlg::Name() const {
    return CutText(edit_->text().trimmed().toStdString(), kCatalogTextBytes);
}

NewCategoryDlg::NewCategoryDlg(QWidget* parent)
    : CategoryNameDlg("New Category", "Name of the new category:", kNameEdit, parent) {}

NewSubCategoryDlg::NewSubCategoryDlg(QWidget* parent)
    : CategoryNameDlg("New Sub-category", "Name of the new sub-category:", kNameEdit, parent) {}
