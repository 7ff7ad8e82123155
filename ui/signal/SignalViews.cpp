/*
 * Stacks the spectrogram above the plot in one layout and switches between them by hiding one or
 * the other. A choice in the View menu runs Choose, which sets what is visible, lines up the left
 * rulers and then asks the spectrogram for its picture; each invalidation of the plot's paint box
 * runs LineUp again. Readings go to the status bar of the enclosing window, and a saved picture is
 * this whole widget rendered once more.
 */
#include "ui/signal/SignalViews.h"

#include "ui/common/ErrorDisplay.h"
#include "ui/signal/PictureFile.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/RulerWidget.h"
#include "ui/signal/SignalPlot.h"
#include "ui/signal/SpectrogramView.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QVBoxLayout>

TSignalViews::TSignalViews(TSignalPlot* plot, std::function<const Block*()> currentBlock,
                           QWidget* parent)
    : QWidget(parent), m_pPlot(plot) {
    setObjectName(QStringLiteral("SignalViews"));
    Spectrogram = new TSpectrogramView(plot, std::move(currentBlock), this);
    Spectrogram->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Spectrogram, 1);
    layout->addWidget(plot, 1);

    ViewMenu = new QMenu(QStringLiteral("View"), this);
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    auto* group = new QActionGroup(this);
    WaveformAction = ViewMenu->addAction(QStringLiteral("Waveform"));
    SpectrogramAction = ViewMenu->addAction(QStringLiteral("Spectrogram"));
    BothAction = ViewMenu->addAction(QStringLiteral("Both"));
    for (QAction* a : {WaveformAction, SpectrogramAction, BothAction}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    // setChecked does not emit the group's triggered signal, so Choose does not run at the start;
    // the hide() above sets the matching state.
    WaveformAction->setChecked(true);
    Spectrogram->Menu->insertMenu(Spectrogram->Menu->actions().value(0), ViewMenu);

    connect(group, &QActionGroup::triggered, this, &TSignalViews::Choose);
    connect(Spectrogram->SavePictureAction, &QAction::triggered, this,
            [this] { RunHandler(this, [this] { SavePicture(); }); });
    connect(plot->PaintBox, &TPlotWidget::Invalidated, this, &TSignalViews::LineUp);
    Spectrogram->OnReading = [this](const QString& reading) {
        auto* bar = window()->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
        if (bar == nullptr)
            return;
        if (reading.isEmpty())
            bar->clearMessage();
        else
            bar->showMessage(reading);
    };
}

void TSignalViews::Choose() {
    // Each view is shown unless the other one is chosen alone, so Both gives true twice.
    const bool spectrogram = !WaveformAction->isChecked();
    const bool waveform = !SpectrogramAction->isChecked();
    m_pPlot->setVisible(waveform);
    Spectrogram->setVisible(spectrogram);
    Spectrogram->SetAlone(!waveform);
    LineUp();
    // Applies the new geometry now, so that Refresh below asks for a picture of the final size.
    layout()->activate();
    if (waveform)
        m_pPlot->PaintBox->Invalidate();
    Spectrogram->Refresh();
}

void TSignalViews::LineUp() {
    // Both views' columns start at one x: their left rulers get one width.
    const bool both = BothAction->isChecked();
    // Hints of 48 and 55 pixels give both rulers 55; with a single view, 0 lifts the minimum
    // again.
    const int width =
        both ? std::max(m_pPlot->YRuler->sizeHint().width(), Spectrogram->LeftWidth()) : 0;
    if (m_pPlot->YRuler->minimumWidth() != width)
        m_pPlot->YRuler->setMinimumWidth(width);
    Spectrogram->SetLeftWidth(width);
}

void TSignalViews::SavePicture() {
    SavePictureFile(this, [this](const QString& fileName) { return PictureBytes(fileName); });
}

QByteArray TSignalViews::PictureBytes(const QString& fileName) {
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    if (fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size());
        svg.setViewBox(rect());
        svg.setTitle(QStringLiteral("Tondra spectrogram"));
        QPainter painter;
        if (!painter.begin(&svg))
            return {};
        render(&painter);
        // The generator writes the document to the buffer when the painter ends, so this must come
        // before the bytes are returned.
        painter.end();
        return bytes;
    }
    // A widget without area gives a null image, which ends as an empty result.
    QImage image(size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(palette().window().color());
    render(&image);
    if (!image.save(&file, "PNG"))
        return {};
    return bytes;
}
