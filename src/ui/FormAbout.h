#pragma once
// The About box: the product's name, version and description, and a link to its web page.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vellumark {

struct AppContext;
class DesktopServices;

class FormAbout : public QDialog {
    Q_OBJECT

  public:
    FormAbout(AppContext& ctx, DesktopServices& services, QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    AppContext& ctx_;
    DesktopServices& services_;
    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdOK = nullptr;
};

}  // namespace vellumark
