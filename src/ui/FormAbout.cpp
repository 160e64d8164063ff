/*
 * Builds the About box from the AppContext: an icon, the title, the version, the description, and
 * a blue label showing the web host. The label is not a Qt link. Instead, the dialog installs
 * itself as the label's event filter, and a mouse release on the label asks DesktopServices to
 * open ProductWebAddress. The whole layout is built once in the constructor, and the window's size
 * is then fixed.
 */
#include "ui/FormAbout.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/AppContext.h"
#include "ui/DesktopServices.h"
#include "ui/QtText.h"

namespace vellumark {

namespace {

// The maker's web address as the label shows it: the host without its scheme.
std::string ShownAddress(const std::string& host) {
    const std::size_t scheme = host.find("://");
    return scheme == std::string::npos ? host : host.substr(scheme + 3);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const std::string& text) {
    auto* l = new QLabel(ToQt(text), parent);
    // Plain text, so any markup characters in the product's text are shown literally.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

FormAbout::FormAbout(AppContext& ctx, DesktopServices& services, QWidget* parent)
    : QDialog(parent), ctx_(ctx), services_(services) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(ToQt("About " + ctx_.AppTitle));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // A standard style icon, drawn at 32x32 pixels.
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    lblTitle = MakeLabel(this, "lblTitle", ctx_.AppTitle);
    QFont titleFont = lblTitle->font();
    // The title is drawn at one and a half times the default size, for example 9 pt becomes 13.5
    // pt, and in bold.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = MakeLabel(this, "lblVersion", "Version " + ctx_.AppVersion);
    lblDescription = MakeLabel(this, "lblDescription", ctx_.AppDescription);
    lblDescription->setWordWrap(true);
    Label1 = MakeLabel(this, "Label1", ShownAddress(ctx_.WebHost));
    QPalette blue = Label1->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label1->setPalette(blue);
    Label1->setCursor(Qt::PointingHandCursor);
    // Clicks on this label reach eventFilter below, which turns a release into opening the web
    // page.
    Label1->installEventFilter(this);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);  // Enter; Esc closes the dialog as well
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout;
    // The icon spans rows 0 to 2 of column 0. Column 1 stretches, so the text gets all the spare
    // width.
    grid->addWidget(picIcon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblVersion, 1, 1);
    grid->addWidget(lblDescription, 2, 1);
    grid->addWidget(Label1, 3, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch();
    outer->addWidget(line);
    outer->addLayout(buttons);
    // The fixed size is the layout's preferred size, but never smaller than 382x205.
    setFixedSize(sizeHint().expandedTo(QSize(382, 205)));
}

bool FormAbout::eventFilter(QObject* watched, QEvent* event) {
    // Only a release on Label1 is handled, and returning true consumes it. Presses and all other
    // events go on to the base class.
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        // The product's page, not the address shown; a failure is ignored.
        std::string ignored;
        services_.Open(ctx_.ProductWebAddress, &ignored);
        return true;
    }
    // Every event not handled above goes to QDialog's own filtering.
    return QDialog::eventFilter(watched, event);
}

}  // namespace vellumark
