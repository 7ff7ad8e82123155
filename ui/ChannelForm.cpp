/*
 * Asks for the left or the right channel in a small modal box and writes the answer straight into
 * the caller's int. ChooseChannel stores the address of that int, sets up the default button and
 * blocks in exec(); a button's slot then writes 0 or 1 through the pointer and closes the box. The
 * pointer is set only while the question is open.
 */
#include "ui/ChannelForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The window hints leave a title bar without a close button.
TChannelForm::TChannelForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ChannelForm"));
    setWindowTitle(QStringLiteral("Channel to use"));

    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setReadOnly(true);
    LeftButton = new QPushButton(QStringLiteral("Left"), this);
    LeftButton->setObjectName(QStringLiteral("LeftButton"));
    RightButton = new QPushButton(QStringLiteral("Right"), this);
    RightButton->setObjectName(QStringLiteral("RightButton"));
    // Only the button that ChooseChannel makes the default answers Enter.
    LeftButton->setAutoDefault(false);
    RightButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LeftButton);
    buttons->addWidget(RightButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FileEdit);
    layout->addLayout(buttons);
    // The client area keeps its size whatever the screen's font size.
    setFixedSize(203, 68);

    connect(LeftButton, &QPushButton::clicked, this, &TChannelForm::LeftButtonClick);
    connect(RightButton, &QPushButton::clicked, this, &TChannelForm::RightButtonClick);
}

void TChannelForm::ChooseChannel(const QString& fileName, int& channel) {
    m_pChannel = &channel;
    FileEdit->setText(fileName);
    // The opposite of the last choice: 1 (right) proposes Left, 0 (left) proposes Right.
    QPushButton* proposed = channel != 0 ? LeftButton : RightButton;
    QPushButton* other = proposed == LeftButton ? RightButton : LeftButton;
    other->setDefault(false);
    proposed->setDefault(true);
    proposed->setFocus();
    // rect().center() is half the box, (101, 33) for 203 by 68, so the box is centred in the area
    // that task bars leave free.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The result code is not needed: a cancelled box has simply not written to the int.
    exec();
    // The int belongs to the caller and lives only for this question.
    m_pChannel = nullptr;
}

void TChannelForm::LeftButtonClick() {
    if (m_pChannel != nullptr)
        *m_pChannel = 0;
    accept();
}

void TChannelForm::RightButtonClick() {
    if (m_pChannel != nullptr)
        *m_pChannel = 1;
    accept();
}
