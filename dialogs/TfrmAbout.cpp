/*
 * Shows the program's name, version, database location and data folder beside the application
 * icon, with a single OK button. Each value is a plain-text label that can be selected with the
 * mouse and copied.
 */
#include "dialogs/TfrmAbout.h"

#include "dialogs/RecordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text shows a name or path exactly as given, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TfrmAbout::TfrmAbout(const QString& programName, const QString& version,
                     const QString& databaseLocation, const QString& dataFolder, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    setFont(RecordDialog::dialogFont());

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    // The icon is the application's window icon drawn at 64 by 64 pixels.
    icon->setPixmap(QGuiApplication::windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    QLabel* name = textLabel(QStringLiteral("lblProgram"), programName, this);
    // Either branch makes the title half as large again; in pixels the division rounds down, so 13
    // becomes 19.
    QFont title = name->font();
    title.setBold(true);
    // The dialog font is sized in pixels.
    if (title.pixelSize() > 0)
        title.setPixelSize(title.pixelSize() * 3 / 2);
    else
        title.setPointSizeF(title.pointSizeF() * 1.5);
    name->setFont(title);

    auto* details = new QFormLayout;
    details->addRow(QStringLiteral("Версия:"),
                    textLabel(QStringLiteral("lblVersion"), version, this));
    details->addRow(QStringLiteral("База данных:"),
                    textLabel(QStringLiteral("lblDatabase"), databaseLocation, this));
    details->addRow(QStringLiteral("Папка данных:"),
                    textLabel(QStringLiteral("lblDataFolder"), dataFolder, this));

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addLayout(details);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    // The text column takes any spare width; the icon keeps its own.
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The window is fixed at the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
