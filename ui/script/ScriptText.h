#pragma once
// Between the editors' text and the bytes that the core and the files see.
//
// The bytes are UTF-8: the editor text is encoded as UTF-8 for a run and for
// saving. Files are read as UTF-8; a file that is not valid UTF-8 is read as
// Latin-1 instead, so that an older file loses no character (it is saved as
// UTF-8). Inside an editor a line break is one "\n"; in files every line
// ends with CR LF, and reading accepts CR LF, LF or CR. Any thread.
#include <string>

class QString;

// The editor text (or a selection of it, with its paragraph separators) as
// script bytes with "\n" line breaks.
std::string ScriptBytes(const QString& editorText);

// The editor position of the character that holds byte `byteOffset` of
// `bytes`, the UTF-8 form of the editor text: an offset inside a multi-byte
// character means that character; offsets beyond the end mean the end.
int EditorPosition(const std::string& bytes, int byteOffset);

// File bytes as UTF-8: unchanged when they are valid UTF-8, otherwise each
// byte taken as a Latin-1 character; a leading UTF-8 byte-order mark is
// dropped.
std::string Utf8FromFileBytes(const std::string& bytes);

// File bytes to editor text (read as Utf8FromFileBytes says): the lines split at CR LF, CR or LF (a
// final line break adds no empty line), joined by "\n".
QString EditorTextFromFile(const std::string& bytes);
// Editor text to file bytes: every editor line followed by CR LF, an empty
// last line too, so that a file loaded and saved again keeps its lines; an
// empty text has no line at all.
std::string FileFromEditorText(const QString& editorText);
// The output pane's text to file bytes: every line followed by CR LF; the
// break that ends the last output line adds no empty line.
std::string FileFromOutputText(const QString& outputText);

// The bytes [begin, end) of the statement of `script` that a failed run's
// `failOffset` points into: the statement that starts at it or holds it;
// for a bracket error, the statement being cut, up to and including the
// failing character.
void FailedStatementBytes(const std::string& script, int failOffset, int& begin, int& end);
// The message of a failed run: the last line of what it printed (a failing
// statement's handler appends its message last, with a CR LF except after a
// bracket error).
QString FailureMessage(const std::string& output);
