// Start-up of the desktop program: the application object, the five forms
// in their order, and the message loop until the main window closes.
#include "platform/Numbers.h"
#include "ui/ErrorDisplay.h"
#include "ui/Forms.h"
#include "ui/SourceForm.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Qt switched the C library to the user's locale: "%g" output must keep
    // its ".", while the variables list and the signal window write the
    // user's separator through Numbers.h.
    SetDecimalSeparator(UserLocaleDecimalSeparator());
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Tondra"));

    int result = 1;
    try {
        TForms forms;
        SourceForm->show();
        result = QApplication::exec();
    } catch (...) {
        ShowCurrentException(nullptr);
    }
    return result;
}
