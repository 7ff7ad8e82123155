#pragma once
// The base of the window tests: before each test function the scripted
// dialogs and a fresh set of forms on a fresh session (the main window, the
// signal window and the small forms, none shown) at a first start (no
// settings kept by an earlier test), after it the forms go
// first, then the dialogs they may still have asked. A test that needs more
// declares its own init() or cleanup() and calls these from it.
#include "ScriptedDialogs.h"

#include "ui/Program.h"
#include "ui/common/Forms.h"
#include "ui/common/Settings.h"
#include "ui/script/SourceForm.h"

#include <QFile>
#include <QListWidget>
#include <QObject>
#include <QTest>

#include <memory>

class TWindowFixture : public QObject {
    Q_OBJECT

protected slots:
    void init() {
        m_pDialogs = std::make_unique<TScriptedDialogs>();
        QFile::remove(SettingsFile());
        m_pForms = std::make_unique<TForms>();
    }
    void cleanup() {
        m_pForms.reset();
        m_pDialogs.reset();
    }

protected:
    // Shows the main window and waits until it is active.
    static void ShowSourceForm() {
        SourceForm->show();
        SourceForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(SourceForm));
    }

    std::unique_ptr<TScriptedDialogs> m_pDialogs;
    std::unique_ptr<TForms> m_pForms;
};

// The lines of a list as it shows them.
inline QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}
