/*
 * Rethrows the exception being handled to learn its type and shows a matching text in the error
 * box.
 */
#include "ui/common/ErrorDisplay.h"

#include "ui/common/Dialogs.h"

#include <exception>
#include <new>
#include <stdexcept>

void ShowCurrentException(QWidget* parent) {
    QString text;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        // Must precede std::exception, its base class, which would catch it first.
        text = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    Dialogs().Error(parent, QStringLiteral("Tondra"), text);
}
