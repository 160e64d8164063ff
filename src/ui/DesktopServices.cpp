#include "ui/DesktopServices.h"

#include <QDialog>
#include <QMessageBox>

#include "core/OpenWith.h"
#include "ui/QtText.h"

namespace vellumark {

void DesktopServices::ShowMessage(QWidget* owner, const std::string& title, const std::string& text,
                                  MessageIcon icon) {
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
    return box.exec() == QMessageBox::Ok;
}

bool DesktopServices::Open(const std::string& target, std::string* error) {
    return OpenWith(target, error);
}

void DesktopServices::ShowModal(QDialog& dialog) {
    dialog.exec();
}

}  // namespace vellumark
