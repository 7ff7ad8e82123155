#pragma once
// The views of the signal window's current signal and the switch between
// them: the waveform (the plot, TSignalPlot), the spectrogram
// (TSpectrogramView), or both stacked, the spectrogram above, with the
// waveform's time ruler under both and their columns lined up. The switch
// is the "View" menu (Waveform, Spectrogram, Both) in the plot's pop-up
// menu and in the spectrogram's; the waveform is shown at first, exactly
// as without the spectrogram. The spectrogram's Save picture saves what is
// shown, rulers and colour scale included, as PNG or SVG.
//
// Window thread only.
#include <QWidget>

#include <functional>

class Block;
class QAction;
class QMenu;
class TSignalPlot;
class TSpectrogramView;

class TSignalViews : public QWidget {
    Q_OBJECT
public:
    TSignalViews(TSignalPlot* plot, std::function<const Block*()> currentBlock,
                 QWidget* parent = nullptr);

    TSpectrogramView* Spectrogram;
    QMenu* ViewMenu;
    QAction* WaveformAction;
    QAction* SpectrogramAction;
    QAction* BothAction;

    // PNG (the pixels shown) or SVG by the name's ending; empty when it
    // cannot be drawn.
    QByteArray PictureBytes(const QString& fileName);

private:
    void Choose();
    void LineUp();
    void SavePicture();

    TSignalPlot* m_pPlot;
};
