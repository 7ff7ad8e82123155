#pragma once
// Dialogs for the window tests: file dialogs answer from queues, message
// boxes are recorded, the Yes/No question gives a preset answer and the
// save-changes question answers from a queue (Cancel when it is empty).
// Every question counts in offThreadCalls when it is put on any thread but
// the window thread.
#include "ui/common/Dialogs.h"

#include <QCoreApplication>
#include <QQueue>
#include <QStringList>
#include <QThread>

class TScriptedDialogs : public IDialogs {
public:
    TScriptedDialogs() { SetDialogs(this); }
    ~TScriptedDialogs() override { SetDialogs(nullptr); }

    QQueue<QString> openAnswers;
    QQueue<QString> saveAnswers;
    QStringList openTitles;
    QStringList saveTitles;
    QStringList saveFilters;
    QString saveFilterAnswer; // the filter a save dialog chooses; empty: its first
    QStringList messages;
    QStringList errors;
    QStringList questions;
    bool yesNoAnswer = false;
    QQueue<TSaveAnswer> saveChangesAnswers;
    int offThreadCalls = 0;

    QString OpenFileName(QWidget*, const TFileDialogSetup& setup) override {
        CountThread();
        openTitles << setup.title;
        return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
    }
    QString SaveFileName(QWidget*, const TFileDialogSetup& setup) override {
        CountThread();
        saveTitles << setup.title;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    QString SaveFileAndType(QWidget* parent, const TFileDialogSetup& setup,
                            QString& selectedFilter) override {
        saveFilters << setup.filter;
        selectedFilter = saveFilterAnswer.isEmpty()
                             ? setup.filter.section(QLatin1String(";;"), 0, 0)
                             : saveFilterAnswer;
        return SaveFileName(parent, setup);
    }
    void Message(QWidget*, const QString& title, const QString& text) override {
        CountThread();
        messages << title + QLatin1String(": ") + text;
    }
    void Error(QWidget*, const QString& title, const QString& text) override {
        CountThread();
        errors << title + QLatin1String(": ") + text;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        CountThread();
        questions << title + QLatin1String(": ") + text;
        return yesNoAnswer;
    }
    TSaveAnswer AskSaveChanges(QWidget*, const QString& title, const QString& text) override {
        CountThread();
        questions << title + QLatin1String(": ") + text;
        return saveChangesAnswers.isEmpty() ? TSaveAnswer::saCancel : saveChangesAnswers.dequeue();
    }

private:
    void CountThread() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offThreadCalls;
    }
};
