/*
 * Lays out the Status group box as a four-row grid of captions and fields: activity, current item,
 * progress bar and errors. It passes a job's reports into these fields. Each text setter repaints
 * at once, so messages appear while the job still holds the event loop. The progress maximum and
 * value are kept as doubles beside the bar, whose range is int, and ToBarUnits converts between
 * them.
 */
#include "ui/StatusFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/QtText.h"

namespace vellumark {

namespace {

// A one-line box with the button-face background.
QLineEdit* MakeStatusBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The Base role is a field's background; giving it the Button colour makes the box look like
    // part of the frame rather than an entry field.
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    box->setPalette(p);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

int ToBarUnits(double v) {
    if (!(v > 0)) return 0;
    if (v > static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(std::lround(v));
}

}  // namespace

StatusFrame::StatusFrame(QWidget* parent) : QGroupBox(QStringLiteral("Status"), parent) {
    setObjectName(QStringLiteral("FrameStatus"));
    auto* grid = new QGridLayout(this);
    TextStatus = MakeStatusBox(this, "TextStatus");
    TextCurrentItem = MakeStatusBox(this, "TextCurrentItem");
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, ToBarUnits(progressMaximum_));
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    TextErrors = new QPlainTextEdit(this);
    TextErrors->setObjectName(QStringLiteral("TextErrors"));
    TextErrors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextErrors->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TextErrors->setMinimumHeight(60);
    grid->addWidget(MakeLabel(this, "LabelStatus", "Activity:", TextStatus), 0, 0);
    grid->addWidget(TextStatus, 0, 1);
    grid->addWidget(MakeLabel(this, "LabelCurrentItem", "Item:", TextCurrentItem), 1, 0);
    grid->addWidget(TextCurrentItem, 1, 1);
    grid->addWidget(MakeLabel(this, "LabelProgress", "Progress:", ProgressBar), 2, 0);
    grid->addWidget(ProgressBar, 2, 1);
    grid->addWidget(MakeLabel(this, "LabelErrors", "Errors:", TextErrors), 3, 0, Qt::AlignTop);
    grid->addWidget(TextErrors, 3, 1);
}

void StatusFrame::UpdateStatus(const std::string& statusMessage) {
    TextStatus->setText(ToQt(statusMessage));
    TextStatus->repaint();
}

void StatusFrame::UpdateCurrentItem(const std::string& currentItem) {
    TextCurrentItem->setText(ToQt(currentItem));
    TextCurrentItem->repaint();
}

void StatusFrame::SetProgressMaximum(double maximum) {
    progressMaximum_ = maximum;
    // A maximum of 0 still gives the bar a range of 1, while the stored double keeps 0 for
    // ProgressMaximum.
    ProgressBar->setMaximum(std::max(1, ToBarUnits(maximum)));
}

void StatusFrame::SetProgressValue(double value) {
    progressValue_ = value;
    // The shown value is capped at the bar's maximum: 150 against a maximum of 100 fills the bar,
    // while ProgressValue still returns 150.
    ProgressBar->setValue(std::min(ProgressBar->maximum(), ToBarUnits(value)));
}

void StatusFrame::RepaintProgress() {
    ProgressBar->repaint();
}

void StatusFrame::AppendErrorText(const std::string& text) {
    // Moving to the end first makes the insert append even after the user clicked elsewhere in the
    // box; the second move scrolls the new text into view.
    TextErrors->moveCursor(QTextCursor::End);
    TextErrors->insertPlainText(ToQtDisplay(text));
    TextErrors->repaint();
    TextErrors->moveCursor(QTextCursor::End);
    TextErrors->ensureCursorVisible();
    TextErrors->repaint();
}

void StatusFrame::ClearErrors() {
    TextErrors->clear();
    TextErrors->repaint();
}

void StatusFrame::SetLocked(bool locked) {
    ProgressBar->setEnabled(!locked);
    TextErrors->setEnabled(!locked);
    if (!locked) SetProgressValue(0);
    TextStatus->setReadOnly(locked);
    TextCurrentItem->setReadOnly(locked);
    TextErrors->setReadOnly(locked);
}

}  // namespace vellumark
