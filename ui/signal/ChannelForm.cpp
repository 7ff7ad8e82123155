/*
 * Asks which channel to take and leaves the answer in the caller's int. ChooseChannel keeps the
 * int's address, lays the box out for two buttons or for a list according to the channel count,
 * and runs it modally. The button slots write through that address before accept() ends the loop,
 * while a rejected box writes nothing, so ChooseChannel then stores kChannelCancelled itself.
 */
#include "ui/signal/ChannelForm.h"

#include "platform/UserInterface.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kWidth = 270;

} // namespace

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
    ChannelList = new QListWidget(this);
    ChannelList->setObjectName(QStringLiteral("ChannelList"));
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Only the button that ChooseChannel makes the default answers Enter.
    LeftButton->setAutoDefault(false);
    RightButton->setAutoDefault(false);
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LeftButton);
    buttons->addWidget(RightButton);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FileEdit);
    layout->addWidget(ChannelList);
    layout->addLayout(buttons);

    connect(LeftButton, &QPushButton::clicked, this, &TChannelForm::LeftButtonClick);
    connect(RightButton, &QPushButton::clicked, this, &TChannelForm::RightButtonClick);
    connect(OkButton, &QPushButton::clicked, this, &TChannelForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The press that starts a double click makes its row current, so OkButtonClick finds the
    // clicked channel in currentRow().
    connect(ChannelList, &QListWidget::itemDoubleClicked, this, &TChannelForm::OkButtonClick);
}

void TChannelForm::ShowStereo(int channel) {
    ChannelList->hide();
    OkButton->hide();
    LeftButton->show();
    RightButton->show();
    // A last choice of 0 proposes Right and 1 proposes Left; any other non-zero value proposes
    // Left too.
    QPushButton* proposed = channel != 0 ? LeftButton : RightButton;
    QPushButton* other = proposed == LeftButton ? RightButton : LeftButton;
    other->setDefault(false);
    proposed->setDefault(true);
    proposed->setFocus();
    // The client area keeps its size whatever the screen's font size, wide
    // enough for its three buttons.
    setFixedSize(kWidth, 68);
}

void TChannelForm::ShowList(int channels, int channel) {
    LeftButton->hide();
    RightButton->hide();
    LeftButton->setDefault(false);
    RightButton->setDefault(false);
    ChannelList->show();
    OkButton->show();
    ChannelList->clear();
    for (int k = 1; k <= channels; ++k)
        ChannelList->addItem(QStringLiteral("Channel %1").arg(k));
    // Rows count from 0 while the captions count from 1. With 4 channels a last choice of 1
    // selects row 2, "Channel 3", and 3 wraps round to row 0. ChooseChannel comes here only with
    // more than two channels, so the divisor is never zero.
    ChannelList->setCurrentRow((channel + 1) % channels);
    ChannelList->setFocus();
    OkButton->setDefault(true);
    // The height grows by 24 pixels a channel up to eight: 3 channels give 140, 8 or more give 260
    // and the list scrolls.
    setFixedSize(kWidth, 68 + 24 * std::min(channels, 8));
}

void TChannelForm::ChooseChannel(const QString& fileName, int channels, int& channel) {
    m_pChannel = &channel;
    FileEdit->setText(fileName);
    if (channels > 2)
        ShowList(channels, channel);
    else
        ShowStereo(channel);
    // Must follow ShowList or ShowStereo, whose fixed size decides where the middle of the box
    // lies.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (exec() != QDialog::Accepted)
        channel = kChannelCancelled;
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

void TChannelForm::OkButtonClick() {
    // currentRow() is -1 when no row is current; without the test that would reach the caller as a
    // channel number.
    if (m_pChannel != nullptr && ChannelList->currentRow() >= 0)
        *m_pChannel = ChannelList->currentRow();
    accept();
}
