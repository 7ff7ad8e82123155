/*
 * Colours script lines lazily: a small edit at once, other lines when they are about to be
 * painted. TextChanged and the viewport's event filter choose the lines, Colour runs Qt's pass on
 * one of them, and highlightBlock sets the formats and stores the error reasons that tooltips read
 * later. Statements can span lines through open brackets, so two parallel tables hold each line's
 * starting depth and the first line of its statement. They are filled on demand and cut at an
 * edit, before anything is coloured again.
 */
#include "ui/script/ScriptHighlighter.h"

#include "script/ScriptColours.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Lines edited together up to this count are coloured at once.
constexpr int kEagerLines = 64;

// The mark of a coloured line, with the reasons of its red marks. A user
// state would do for the mark, but QSyntaxHighlighter colours the next line
// too whenever a line's state changes.
class TColoured : public QTextBlockUserData {
public:
    struct TError {
        int begin; // characters into the line
        int end;
        QString reason;
    };
    std::vector<TError> errors;
    int depth = 0; // of brackets at the line's start when it was coloured
};

// For each byte of the line's UTF-8 text, the index of its character.
std::vector<int> CharOfByte(const QString& text, std::string& bytes) {
    std::vector<int> map;
    bytes.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is encoded as one character, and its bytes all map to the first half.
        // For "aé" the map is 0, 1, 1 and the closing 2.
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray utf8 = text.mid(i, units).toUtf8();
        bytes.append(utf8.constData(), static_cast<size_t>(utf8.size()));
        map.insert(map.end(), static_cast<size_t>(utf8.size()), static_cast<int>(i));
        i += units - 1;
    }
    // One entry past the last byte, so that a span reaching the line's end can look up its end.
    map.push_back(static_cast<int>(text.size()));
    return map;
}

} // namespace

TScriptHighlighter::TScriptHighlighter(QPlainTextEdit* editor, const std::string& functionNames)
    : QSyntaxHighlighter(editor->document()), m_pEditor(editor) {
    size_t start = 0;
    for (size_t end = functionNames.find('\n'); end != std::string::npos;
         start = end + 1, end = functionNames.find('\n', start))
        m_FunctionNames.insert(functionNames.substr(start, end - start));
    for (int kind = 0; kind < skKinds; ++kind)
        m_Formats[kind].setForeground(KindColor(TKind(kind)));
    m_Formats[skComment].setFontItalic(true);
    m_Formats[skError].setUnderlineStyle(QTextCharFormat::WaveUnderline);
    m_Formats[skError].setUnderlineColor(KindColor(skError));
    m_Formats[skCommand].setFontWeight(QFont::Bold);
    // Edits are followed here instead of by QSyntaxHighlighter's own pass
    // over every changed line.
    QTextDocument* doc = editor->document();
    // This drops each connection from the signal to this object, so it has to come before the
    // connect below.
    disconnect(doc, &QTextDocument::contentsChange, this, nullptr);
    connect(doc, &QTextDocument::contentsChange, this, &TScriptHighlighter::TextChanged);
    // The filter sees the viewport's paint events before the viewport does, in time to colour what
    // they will show.
    editor->viewport()->installEventFilter(this);
}

bool TScriptHighlighter::IsColoured(const QTextBlock& block) {
    return dynamic_cast<TColoured*>(block.userData()) != nullptr;
}

void TScriptHighlighter::Colour(const QTextBlock& block) {
    if (!block.isValid())
        return;
    // Setting formats can report a contents change; the flag keeps TextChanged from cutting the
    // depth tables and starting over in the middle of a pass.
    m_bColouring = true;
    rehighlightBlock(block);
    m_bColouring = false;
}

int TScriptHighlighter::DepthAt(const QTextBlock& block, int& regionStart) {
    const auto number = static_cast<size_t>(block.blockNumber());
    // The first line starts outside brackets, which seeds both tables. They are kept the same
    // length throughout.
    if (m_DepthAtStart.empty()) {
        m_DepthAtStart.push_back(0);
        m_RegionStart.push_back(0);
    }
    if (m_DepthAtStart.size() <= number) {
        // The last known entry belongs to this line, and its text gives the entry of the line
        // after it. A first request far down therefore reads the lines above it once; later
        // requests look up the table.
        QTextBlock line =
            document()->findBlockByNumber(static_cast<int>(m_DepthAtStart.size()) - 1);
        while (m_DepthAtStart.size() <= number && line.isValid()) {
            const int before = m_DepthAtStart.back();
            // A line at depth 0 opens a new region, others inherit theirs. With "f(1," then "2)",
            // the second line has depth 1 and region 0. After a line that closes the brackets the
            // region still names the old statement, so it has meaning only where the depth is
            // above 0.
            const int region = before == 0 ? line.blockNumber() : m_RegionStart.back();
            m_DepthAtStart.push_back(BracketDepthAfter(line.text().toStdString(), before));
            m_RegionStart.push_back(region);
            line = line.next();
        }
    }
    regionStart = m_RegionStart[number];
    return m_DepthAtStart[number];
}

void TScriptHighlighter::TextChanged(int from, int removed, int added) {
    Q_UNUSED(removed);
    // The highlighter's own colours may be reported as a change too.
    if (m_bColouring)
        return;
    // What lies below the edited line counts its brackets anew.
    const auto edited = static_cast<size_t>(std::max(0, document()->findBlock(from).blockNumber()));
    if (m_DepthAtStart.size() > edited + 1) {
        m_DepthAtStart.resize(edited + 1);
        m_RegionStart.resize(edited + 1);
    }
    const QTextBlock first = document()->findBlock(from);
    const QTextBlock last = document()->findBlock(from + added);
    if (!first.isValid())
        return;
    if (last.isValid() && last.blockNumber() - first.blockNumber() < kEagerLines) {
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            Colour(block);
            if (block == last)
                break;
        }
        return;
    }
    // The lines between are left for the next paint that shows them. The two at the ends may carry
    // data from before the edit and would pass for coloured, so they are done now; Colour ignores
    // an invalid last.
    Colour(first);
    Colour(last);
}

bool TScriptHighlighter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint)
        ColourVisibleLines();
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void TScriptHighlighter::ColourVisibleLines() {
    const QTextBlock last =
        m_pEditor->cursorForPosition(QPoint(0, m_pEditor->viewport()->height() - 1)).block();
    for (QTextBlock block = m_pEditor->cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        int region = 0;
        const auto* coloured = dynamic_cast<TColoured*>(block.userData());
        // A line is redone if it has no data or if its starting depth has changed. Typing "(" in
        // one line raises the depth of the next from 0 to 1, and that line is recoloured here
        // without having been edited.
        if (coloured == nullptr || coloured->depth != DepthAt(block, region))
            Colour(block);
        if (block == last)
            break;
    }
}

QColor TScriptHighlighter::KindColor(TKind kind) {
    switch (kind) {
    case skComment:
        return QColor(0, 128, 0);
    case skCommand:
        return QColor(0, 0, 192);
    case skFunction:
        return QColor(0, 112, 144);
    case skNumber:
        return QColor(160, 0, 160);
    case skSample:
        return QColor(160, 96, 0);
    case skError:
        return QColor(208, 0, 0);
    case skKinds:
        break;
    }
    return QColor(Qt::black);
}

QString TScriptHighlighter::ErrorReason(const QTextBlock& block, int column) {
    const auto* coloured = dynamic_cast<TColoured*>(block.userData());
    // A line not yet coloured has no reasons to give, so the answer is empty.
    if (coloured == nullptr)
        return {};
    for (const TColoured::TError& error : coloured->errors)
        if (column >= error.begin && column < error.end)
            return error.reason;
    return {};
}

void TScriptHighlighter::highlightBlock(const QString& text) {
    auto* coloured = dynamic_cast<TColoured*>(currentBlockUserData());
    if (coloured == nullptr) {
        // The block takes ownership of the data, which later passes reuse.
        coloured = new TColoured;
        setCurrentBlockUserData(coloured);
    }
    // Reasons from the previous text would otherwise still answer tooltips at their old columns.
    coloured->errors.clear();
    std::string bytes;
    const std::vector<int> charOf = CharOfByte(text, bytes);
    const IsFunctionName isFunction = [this](const std::string& name) {
        return m_FunctionNames.count(name) != 0;
    };
    // A line inside brackets is read with the earlier lines of its
    // statement.
    int region = 0;
    // The stored depth is the one ColourVisibleLines compares with, so both must come from
    // DepthAt.
    coloured->depth = DepthAt(currentBlock(), region);
    std::string before;
    if (coloured->depth > 0)
        for (QTextBlock line = document()->findBlockByNumber(region);
             line.isValid() && line != currentBlock(); line = line.next())
            before += line.text().toStdString() + '\n';
    for (const TColourSpan& span : ScriptLineColours(bytes, isFunction, m_Scratch, before)) {
        // Spans count bytes and setFormat counts characters. In "é=1" the "1" is byte 3 but
        // character 2.
        const int begin = charOf[static_cast<size_t>(span.begin)];
        const int end = charOf[static_cast<size_t>(span.begin + span.length)];
        // The span's kind is used directly as the index, so TColourKind must keep the same order
        // as the kinds that filled m_Formats.
        setFormat(begin, end - begin, m_Formats[static_cast<int>(span.kind)]);
        if (span.kind == TColourKind::ckError)
            coloured->errors.push_back({begin, end, QString::fromStdString(span.reason)});
    }
}
