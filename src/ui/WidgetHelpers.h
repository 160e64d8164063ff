#pragma once
// Small builders the windows share: named buttons with their tooltips, and form rows whose label
// is shown as typed ("<HEAD>" is text, not markup).

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace vellumark {

// A button named like its control; Enter does not press it unless it is made the default.
inline QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                               const char* tooltip) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    if (tooltip) b->setToolTip(QString::fromUtf8(tooltip));
    b->setAutoDefault(false);
    return b;
}

inline void AddFormRow(QFormLayout* form, const char* label, QWidget* field) {
    auto* l = new QLabel(QString::fromUtf8(label), field->parentWidget());
    l->setTextFormat(Qt::PlainText);
    l->setBuddy(field);
    form->addRow(l, field);
}

}  // namespace vellumark
