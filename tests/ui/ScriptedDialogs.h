#pragma once
// Dialogs for the window tests: file dialogs answer from queues, message
// boxes are recorded, the Yes/No question gives a preset answer and the
// save-changes question answers from a queue (Cancel when it is empty).
#include "ui/Dialogs.h"

#include <QQueue>
#include <QStringList>

class TScriptedDialogs : public IDialogs {
public:
    TScriptedDialogs() { SetDialogs(this); }
    ~TScriptedDialogs() override { SetDialogs(nullptr); }

    QQueue<QString> openAnswers;
    QQueue<QString> saveAnswers;
    QStringList openTitles;
    QStringList saveTitles;
    QStringList messages;
    QStringList errors;
    QStringList questions;
    bool yesNoAnswer = false;
    QQueue<TSaveAnswer> saveChangesAnswers;

    QString OpenFileName(QWidget*, const TFileDialogSetup& setup) override {
        openTitles << setup.title;
        return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
    }
    QString SaveFileName(QWidget*, const TFileDialogSetup& setup) override {
        saveTitles << setup.title;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    void Message(QWidget*, const QString& title, const QString& text) override {
        messages << title + QLatin1String(": ") + text;
    }
    void Error(QWidget*, const QString& title, const QString& text) override {
        errors << title + QLatin1String(": ") + text;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        questions << title + QLatin1String(": ") + text;
        return yesNoAnswer;
    }
    TSaveAnswer AskSaveChanges(QWidget*, const QString& title, const QString& text) override {
        questions << title + QLatin1String(": ") + text;
        return saveChangesAnswers.isEmpty() ? TSaveAnswer::saCancel : saveChangesAnswers.dequeue();
    }
};
