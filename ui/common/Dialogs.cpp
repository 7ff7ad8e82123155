/*
 * Turns each question into a modal Qt box built for that one call and reduces the outcome to a
 * plain value: a path, a bool or a TSaveAnswer. Callers reach the implementation through
 * Dialogs(), which follows a single pointer that starts at the Qt object here and that
 * SetDialogs() swaps. A cancelled file dialog comes back as an empty path, so that is what callers
 * test.
 */
#include "ui/common/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class TQtDialogs : public IDialogs {
public:
    QString OpenFileName(QWidget* parent, const TFileDialogSetup& setup) override {
        QFileDialog dialog(parent, setup.title, QString(), setup.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(setup.defaultSuffix);
        // value(0) gives an empty text for an empty list, where indexing would be out of range.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }

    // Shares the file-type version and drops the filter it reports, so both save questions treat
    // suffixes alike.
    QString SaveFileName(QWidget* parent, const TFileDialogSetup& setup) override {
        QString filter;
        return SaveFileAndType(parent, setup, filter);
    }

    QString SaveFileAndType(QWidget* parent, const TFileDialogSetup& setup,
                            QString& selectedFilter) override {
        QFileDialog dialog(parent, setup.title, QString(), setup.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(setup.defaultSuffix);
        // "FLAC files (*.flac)" makes "flac" the suffix of a bare name.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) {
                             // Only the first pattern counts: "Wave files (*.wav *.wave)" has
                             // "(*." at 11, the text from 14 is "wav *.wave)", and the cuts at ")"
                             // and then at the space leave "wav". A filter without "(*.", such as
                             // "All files (*)", keeps the suffix set before.
                             const qsizetype dot = filter.indexOf(QLatin1String("(*."));
                             if (dot >= 0)
                                 dialog.setDefaultSuffix(filter.mid(dot + 3)
                                                             .section(QLatin1Char(')'), 0, 0)
                                                             .section(QLatin1Char(' '), 0, 0));
                         });
        // On cancel the caller's selectedFilter is left untouched.
        if (dialog.exec() != QDialog::Accepted)
            return {};
        selectedFilter = dialog.selectedNameFilter();
        return dialog.selectedFiles().value(0);
    }

    void Message(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::information(parent, title, text);
    }

    void Error(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::critical(parent, title, text);
    }

    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override {
        // No is the default: Enter on a question that ends something keeps it.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }

    TSaveAnswer AskSaveChanges(QWidget* parent, const QString& title,
                               const QString& text) override {
        QMessageBox box(QMessageBox::Question, title, text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Save:
            return TSaveAnswer::saSave;
        case QMessageBox::Discard:
            return TSaveAnswer::saDiscard;
        // Escape and closing the box arrive here as Cancel, so only an explicit Discard gives up
        // the changes.
        default:
            return TSaveAnswer::saCancel;
        }
    }
};

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
TQtDialogs g_qtDialogs;
IDialogs* g_dialogs = &g_qtDialogs;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

} // namespace

IDialogs& Dialogs() {
    return *g_dialogs;
}

// The pointer is kept, not copied: an installed object must stay alive until another, or null,
// replaces it.
void SetDialogs(IDialogs* dialogs) {
    g_dialogs = dialogs != nullptr ? dialogs : &g_qtDialogs;
}
