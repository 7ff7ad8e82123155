/*
 * Asks for a file name, lets the caller's function make the picture for it in memory, and commits
 * the file only after the whole write succeeded.
 */
#include "ui/signal/PictureFile.h"

#include "platform/FileWriter.h"
#include "ui/common/Dialogs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QWidget>

void SavePictureFile(QWidget* parent, const std::function<QByteArray(const QString&)>& bytes) {
    const TFileDialogSetup setup{QStringLiteral("Save picture"),
                                 QStringLiteral("PNG pictures (*.png);;SVG pictures (*.svg)"),
                                 QStringLiteral("png")};
    const QString fileName = Dialogs().SaveFileName(parent, setup);
    if (fileName.isEmpty())
        return;
    const QByteArray picture = bytes(fileName);
    FileWriter file(QFile::encodeName(fileName).toStdString());
    // The order matters: an empty picture or a failed write stops the test before Commit().
    if (picture.isEmpty() || !file.Write(picture.data(), static_cast<size_t>(picture.size())) ||
        !file.Commit()) {
        QString text = QStringLiteral("Can not save picture %1").arg(fileName);
        // The system's reason is added only when the writer recorded an error number.
        if (file.Error() != 0)
            text += QStringLiteral(": ") + QString::fromLocal8Bit(file.Reason());
        Dialogs().Message(parent->window(), QStringLiteral("Tondra"), text);
    }
}
