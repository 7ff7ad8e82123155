#pragma once
// A wave file that cannot be read or written: the whole message for the
// user ("Can not load x.wav: ..."), the file it is about and, when the
// system refused something, its errno, so that callers with error types of
// their own (the Python module's) can pass them on.
#include "platform/Errors.h"

#include <string>
#include <utility>

class TWaveError : public MessageError {
public:
    TWaveError(const std::string& message, std::string fileName, int systemError = 0)
        : MessageError(message), m_sFileName(std::move(fileName)), m_iSystemError(systemError) {}

    const std::string& FileName() const { return m_sFileName; }
    // The errno of the system call that failed; 0 when the file itself is
    // at fault.
    int SystemError() const { return m_iSystemError; }

private:
    std::string m_sFileName;
    int m_iSystemError;
};

// The user cancelled the load at the channel question: nothing was read, and
// there is nothing to report.
class TWaveCancelled : public TWaveError {
public:
    using TWaveError::TWaveError;
};
