"""The module's exceptions, in Python's hierarchy: each is a TondraError and
also the built-in class a Python program would catch for the same fault.

The extension raises them by name (python/src/Errors.cpp looks them up
here when it is imported)."""


class TondraError(Exception):
    """The base of every error the module raises itself."""


class FunctionError(TondraError):
    """A library function could not run; the text is the function's own
    message. The signals stay as they were."""


class InputError(FunctionError, ValueError):
    """A library function refused what it was given (a size the transform
    cannot take, a range that does not fit, ...); the text is the function's
    message."""


class SignalNotFoundError(FunctionError, KeyError):
    """A signal that a call names does not exist ("Signal not found: y").
    ``name`` holds the name that was looked up."""

    def __init__(self, message, name=None):
        super().__init__(message)
        self.name = name

    # KeyError shows the repr of its argument; this shows the message.
    __str__ = Exception.__str__


class PlatformError(TondraError):
    """What ends a run: a floating-point overflow, an invalid operation or
    "Out of memory". ``output`` holds the output so far."""

    def __init__(self, message, output=""):
        super().__init__(message)
        self.output = output


class ScriptError(TondraError):
    """A statement of ``Session.run(script, check=True)`` failed: ``message``
    is its message, ``line`` and ``column`` (from 1) its place, ``output`` the
    output up to and with the message."""

    def __init__(self, message, line, column, output):
        super().__init__(f"line {line}, column {column}: {message}")
        self.message = message
        self.line = line
        self.column = column
        self.output = output

    def __reduce__(self):  # for pickling (a Dask worker's error, say)
        return type(self), (self.message, self.line, self.column, self.output)


class WaveError(TondraError, OSError):
    """A wave file could not be read or written. The text is the program's
    message; ``filename`` is the file, and where the system gave a reason,
    ``errno`` and ``strerror`` hold it (None otherwise). As OSError does, a
    reason of its own class makes the error that class too: a missing file
    gives a WaveError that is a FileNotFoundError, a refused one a
    PermissionError, and so on."""

    # OSError takes its arguments in __new__ when a class defines one.
    def __new__(cls, message, errno=None, strerror=None, filename=None):
        if errno is None:
            error = super().__new__(cls, message)
            error.filename = filename
        else:
            error = super().__new__(_wave_error_class(errno) if cls is WaveError else cls,
                                    errno, strerror, filename)
        error.message = message
        return error

    def __init__(self, message, errno=None, strerror=None, filename=None):
        pass

    def __str__(self):
        return self.message

    def __reduce__(self):
        return WaveError, (self.message, self.errno, self.strerror, self.filename)


# WaveError joined with each subclass of OSError that Python gives an errno
# (FileNotFoundError for ENOENT, ...), made when first needed.
_WAVE_ERRORS = {}


def _wave_error_class(errno):
    kind = type(OSError(errno, ""))
    if kind is OSError:
        return WaveError
    if kind not in _WAVE_ERRORS:
        _WAVE_ERRORS[kind] = type("WaveError", (WaveError, kind),
                                  {"__module__": WaveError.__module__,
                                   "__doc__": f"A WaveError that is a {kind.__name__}."})
    return _WAVE_ERRORS[kind]
