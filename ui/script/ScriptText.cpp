/*
 * Converts between the editors' UTF-16 text, the UTF-8 bytes of a run and the bytes of files, and
 * finds the place and the message of a failed statement. Loading goes through Utf8FromFileBytes
 * and a line list; saving starts from ScriptBytes and adds the file line ends. After a failure,
 * FailedStatementBytes gives a byte range that EditorPosition can turn into editor positions. The
 * functions share no state.
 */
#include "ui/script/ScriptText.h"

#include "platform/Errors.h"
#include "platform/Text.h"
#include "script/LineList.h"
#include "script/StatementSplitter.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>

std::string ScriptBytes(const QString& editorText) {
    QString text = editorText;
    // Each separator is one UTF-16 unit and so is its replacement, so positions in the text stay
    // the same.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

int EditorPosition(const std::string& bytes, int byteOffset) {
    size_t offset = byteOffset < 0 ? 0 : static_cast<size_t>(byteOffset);
    if (offset > bytes.size())
        offset = bytes.size();
    // Step back from continuation bytes to the first byte of the character.
    while (offset > 0 && offset < bytes.size() &&
           (static_cast<unsigned char>(bytes[offset]) & 0xC0) == 0x80)
        --offset;
    // The length of the decoded prefix is the position, in UTF-16 units as QTextCursor counts. In
    // "aéb", offset 2 steps back to 1 and gives position 1; offset 3 gives 2.
    return static_cast<int>(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(offset)).size());
}

std::string Utf8FromFileBytes(const std::string& file) {
    const std::string_view bytes = SkipByteOrderMark(file);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so this must stand before
    // hasError. Stateless makes a character cut off at the end of the file an error too.
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!decoder.hasError())
        return std::string(bytes);
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

QString EditorTextFromFile(const std::string& bytes) {
    TLineList lines;
    lines.SetText(Utf8FromFileBytes(bytes));
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < lines.Lines().size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines.Lines()[i];
    }
    return QString::fromStdString(text);
}

std::string FileFromEditorText(const QString& editorText) {
    std::string bytes = ScriptBytes(editorText);
    // Without this an empty text would be saved as one empty line.
    if (bytes.empty())
        return bytes;
    std::string file;
    file.reserve(bytes.size() + bytes.size() / 8 + 2);
    for (char c : bytes) {
        if (c == '\n')
            file += "\r\n";
        else
            file += c;
    }
    // The text "a" gives one line and "a\n" gives two, the second empty; EditorTextFromFile turns
    // both back into the same text.
    return file + "\r\n";
}

std::string FileFromOutputText(const QString& outputText) {
    TLineList lines;
    lines.SetText(ScriptBytes(outputText));
    return lines.Text();
}

void FailedStatementBytes(const std::string& script, int failOffset, int& begin, int& end) {
    const int size = static_cast<int>(script.size());
    TStatementSplitter splitter(script.c_str());
    int examined = 0;
    int next = 0;
    TStatement statement;
    try {
        while (splitter.NextStatement(examined, statement)) {
            const int statementEnd = statement.offset + static_cast<int>(statement.text.size());
            if (failOffset >= statement.offset && failOffset < statementEnd) {
                begin = statement.offset;
                end = statementEnd;
                return;
            }
            // The offset lies between two statements, and those that follow start even later.
            if (statement.offset > failOffset)
                break;
            next = statementEnd;
        }
    } catch (const MessageError&) {
        // A bracket error: the statement being cut begins after the last
        // whole one, past separators and comment lines.
    }
    // For "a=1;\nb=(2" with failOffset 8, if "a=1" was the last whole statement, the skip goes
    // from 3 to 5 and the range becomes [5, 9).
    begin = next;
    while (begin < size) {
        const char c = script[static_cast<size_t>(begin)];
        if (c == '#') {
            while (begin < size && script[static_cast<size_t>(begin)] != '\n' &&
                   script[static_cast<size_t>(begin)] != '\r')
                ++begin;
        } else if (c == ';' || c == '\n' || c == '\r' || c == ' ' || c == '\t') {
            ++begin;
        } else {
            break;
        }
    }
    // The skip may have run past the failing character; the range is pulled back to it, and its
    // end is kept within the script and never before its beginning.
    begin = std::min(begin, std::max(0, failOffset));
    end = std::max(begin, std::min(size, failOffset + 1));
}

QString FailureMessage(const std::string& output) {
    std::string text = output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const size_t lineStart = text.find_last_of("\r\n");
    return QString::fromStdString(lineStart == std::string::npos ? text
                                                                 : text.substr(lineStart + 1));
}
