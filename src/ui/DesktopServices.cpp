/*
 * Implements DesktopServices with Qt. The message boxes and the text prompt are built on the
 * stack, run modally with exec, and return the user's answer when they close. Open hands the
 * target to OpenWith, and the remembered DataStore is read from and written to the user's
 * QSettings. Nothing outlives a call.
 */
#include "ui/DesktopServices.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>

#include "core/OpenWith.h"
#include "ui/QtText.h"

namespace vellumark {

void DesktopServices::ShowMessage(QWidget* owner, const std::string& title, const std::string& text,
                                  MessageIcon icon) {
    // Error and Warning get their Qt icons; None, and any other value, falls through to NoIcon.
    QMessageBox::Icon shown = icon == MessageIcon::Error     ? QMessageBox::Critical
                              : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                             : QMessageBox::NoIcon;
    QMessageBox box(shown, ToQt(title), ToQtDisplay(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);  // messages carry SQL, paths and HTML as text
    box.exec();
}

bool DesktopServices::AskOkCancel(QWidget* owner, const std::string& title,
                                  const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, ToQt(title), ToQtDisplay(text),
                    QMessageBox::Ok | QMessageBox::Cancel, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    // Any result other than the OK button gives false, so closing the box counts as Cancel.
    return box.exec() == QMessageBox::Ok;
}

bool DesktopServices::Open(const std::string& target, std::string* error) {
    return OpenWith(target, error);
}

void DesktopServices::ShowModal(QDialog& dialog) {
    dialog.exec();
}

bool DesktopServices::AskText(QWidget* owner, const std::string& title, const std::string& label,
                              std::string& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(owner, ToQt(title), ToQtDisplay(label),
                                                 QLineEdit::Normal, ToQt(text), &ok);
    // After Cancel, `text` keeps its starting value; after OK it is replaced, even by an empty
    // answer.
    if (ok) text = FromQt(answer);
    return ok;
}

namespace {
// Every call builds a fresh QSettings on the same organization and application names, so the
// reader and the writer below share one store.
QSettings UserSettings() {
    return QSettings(QStringLiteral("Vellumark"), QStringLiteral("Vellumark"));
}
}  // namespace

std::string DesktopServices::RememberedDataStore() {
    // A key that was never written gives an empty string here, which is what "no choice kept"
    // means to callers.
    return FromQt(UserSettings().value(QStringLiteral("DataStore")).toString());
}

void DesktopServices::RememberDataStore(const std::string& location) {
    QSettings settings = UserSettings();
    // The local QSettings writes the value out when it is destroyed at the end of this call.
    settings.setValue(QStringLiteral("DataStore"), ToQt(location));
}

}  // namespace vellumark
