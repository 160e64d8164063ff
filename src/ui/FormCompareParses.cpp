/*
 * Lists every parse of a project except the selected one, in the order ListParses returns them.
 * parseIds_ is kept parallel to the list rows. Once the dialog has closed, ChosenParseID maps the
 * current row back to its id.
 */
#include "ui/FormCompareParses.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/AppContext.h"
#include "datastore/ProjectStatements.h"
#include "ui/QtText.h"

namespace vellumark {

FormCompareParses::FormCompareParses(AppContext& ctx, int projectId, int selectedParseId,
                                     QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("FormCompareParses"));
    setWindowTitle(QStringLiteral("Compare With"));
    BuildWindow();
    Form_Load(projectId, selectedParseId);
}

void FormCompareParses::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Compare the selected parse with:"), this));
    ListCompareParses = new QListWidget(this);
    ListCompareParses->setObjectName(QStringLiteral("ListCompareParses"));
    layout->addWidget(ListCompareParses);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(Buttons);
}

void FormCompareParses::Form_Load(int projectId, int selectedParseId) {
    for (const ParseRow& row : ListParses(ctx_, projectId)) {
        // The selected parse is left out, so it cannot be compared with itself.
        if (row.ParseID == selectedParseId) continue;
        ListCompareParses->addItem(ToQt(FormatParseEntry(row)));
        parseIds_.push_back(row.ParseID);
    }
    // The first row is preselected, so OK works without a click. When no other parse exists, the
    // list stays empty and HasOtherParses is false.
    if (HasOtherParses()) ListCompareParses->setCurrentRow(0);
}

int FormCompareParses::ChosenParseID() const {
    const int row = ListCompareParses->currentRow();
    // A row of -1 (no current item), a row past parseIds_, or any result other than Accepted all
    // give 0.
    if (result() != QDialog::Accepted || row < 0 || row >= static_cast<int>(parseIds_.size()))
        return 0;
    return parseIds_[static_cast<std::size_t>(row)];
}

}  // namespace vellumark
