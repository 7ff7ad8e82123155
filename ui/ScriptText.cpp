/*
 * Converts script text between the editor's UTF-16 string, UTF-8 bytes with \n line ends, and file
 * bytes with CRLF line ends. Loading passes the file's bytes through an encoding check and
 * TLineList to the editor; saving starts from ScriptBytes and puts the CRLFs in. EditorPosition
 * maps a byte offset in the UTF-8 form back to a place in the editor.
 */
#include "ui/ScriptText.h"

#include "platform/Text.h"
#include "script/LineList.h"

#include <QString>
#include <QStringDecoder>

std::string ScriptBytes(const QString& editorText) {
    QString text = editorText;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

// The result counts UTF-16 units. In "aéb" (bytes 61 C3 A9 62) offset 3 gives 2, while offset 2
// lies inside é, steps back to 1 and gives 1.
int EditorPosition(const std::string& bytes, int byteOffset) {
    size_t offset = byteOffset < 0 ? 0 : static_cast<size_t>(byteOffset);
    if (offset > bytes.size())
        offset = bytes.size();
    // Step back from continuation bytes to the first byte of the character.
    while (offset > 0 && offset < bytes.size() &&
           (static_cast<unsigned char>(bytes[offset]) & 0xC0) == 0x80)
        --offset;
    return static_cast<int>(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(offset)).size());
}

std::string Utf8FromFileBytes(const std::string& file) {
    const std::string_view bytes = SkipByteOrderMark(file);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() tells something only after
    // it.
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!decoder.hasError())
        return std::string(bytes);
    // One invalid sequence turns the whole file into Latin-1: byte E9 becomes C3 A9.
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
    const std::string bytes = ScriptBytes(editorText);
    // Empty text stays an empty file, but "a\nb" becomes "a\r\nb\r\n".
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
    return file + "\r\n";
}

std::string FileFromOutputText(const QString& outputText) {
    TLineList lines;
    lines.SetText(ScriptBytes(outputText));
    return lines.Text();
}
