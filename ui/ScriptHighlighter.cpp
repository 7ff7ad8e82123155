/*
 * Colours script text line by line, and only as far as needed. Small edits are coloured at once by
 * TextChanged; for large ones only the first and last lines are, and the rest wait until a paint
 * of the viewport reaches them through ColourVisibleLines. Both ways go through Colour, which has
 * QSyntaxHighlighter call highlightBlock. That call leaves a TColoured mark on the line, by which
 * later paints know it is done.
 */
#include "ui/ScriptHighlighter.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Lines edited together up to this count are coloured at once.
constexpr int kEagerLines = 64;

// The mark of a coloured line. A user state would do, but QSyntaxHighlighter
// colours the next line too whenever a line's state changes.
class TColoured : public QTextBlockUserData {};

bool IsNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// ASCII digits only, while names may hold letters and digits of other scripts.
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The end of the number that starts at i: digits, a fraction, an exponent.
qsizetype NumberEnd(const QString& text, qsizetype i) {
    const qsizetype n = text.size();
    while (i < n && IsDigit(text[i]))
        ++i;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && IsDigit(text[i]))
            ++i;
    }
    // The exponent counts only with a digit in it: "1.5e-3" is taken whole, but "2e+" ends after
    // the 2, so the "e" is read as a name.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (j < n && IsDigit(text[j])) {
            i = j;
            while (i < n && IsDigit(text[i]))
                ++i;
        }
    }
    return i;
}

} // namespace

TScriptHighlighter::TScriptHighlighter(QPlainTextEdit* editor)
    : QSyntaxHighlighter(editor->document()), m_pEditor(editor) {
    for (int kind = 0; kind < skKinds; ++kind)
        m_Formats[kind].setForeground(KindColor(TKind(kind)));
    m_Formats[skComment].setFontItalic(true);
    m_Formats[skCommand].setFontWeight(QFont::Bold);
    // Edits are followed here instead of by QSyntaxHighlighter's own pass
    // over every changed line.
    QTextDocument* doc = editor->document();
    // The base class connected its own slot in its constructor. With no slot named, this cuts
    // every connection of that signal to this object, so it must come before the connect below.
    disconnect(doc, &QTextDocument::contentsChange, this, nullptr);
    connect(doc, &QTextDocument::contentsChange, this, &TScriptHighlighter::TextChanged);
    // A text editor paints on its viewport, so the paint events have to be caught there and not at
    // the editor.
    editor->viewport()->installEventFilter(this);
}

bool TScriptHighlighter::IsColoured(const QTextBlock& block) {
    return dynamic_cast<TColoured*>(block.userData()) != nullptr;
}

void TScriptHighlighter::Colour(const QTextBlock& block) {
    if (!block.isValid())
        return;
    // Setting formats can make the document report a change; the flag lets TextChanged ignore it
    // instead of colouring again from within.
    m_bColouring = true;
    rehighlightBlock(block);
    m_bColouring = false;
}

void TScriptHighlighter::TextChanged(int from, int removed, int added) {
    Q_UNUSED(removed);
    // The highlighter's own colours may be reported as a change too.
    if (m_bColouring)
        return;
    const QTextBlock first = document()->findBlock(from);
    // The line behind the inserted text is touched too: a paste in the middle of a line pushes
    // that line's old end there. The block is invalid when the position lies past the document's
    // end.
    const QTextBlock last = document()->findBlock(from + added);
    if (!first.isValid())
        return;
    // A difference below 64 means at most 64 lines, first and last included.
    if (last.isValid() && last.blockNumber() - first.blockNumber() < kEagerLines) {
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            Colour(block);
            if (block == last)
                break;
        }
        return;
    }
    // These two may be old lines that carry the mark already, so a paint would keep their outdated
    // colours. The lines between them are new, have no mark and are coloured when they come into
    // view. Colour ignores an invalid last line.
    Colour(first);
    Colour(last);
}

bool TScriptHighlighter::eventFilter(QObject* watched, QEvent* event) {
    // Colouring happens before the event goes on to the viewport, so lines appear in colour from
    // their first paint.
    if (event->type() == QEvent::Paint)
        ColourVisibleLines();
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void TScriptHighlighter::ColourVisibleLines() {
    // The line at the viewport's lowest pixel; for a short script this is the last line of the
    // text.
    const QTextBlock last =
        m_pEditor->cursorForPosition(QPoint(0, m_pEditor->viewport()->height() - 1)).block();
    for (QTextBlock block = m_pEditor->cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        if (!IsColoured(block))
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
    case skKinds:
        break;
    }
    return QColor(Qt::black);
}

// Long: one pass over the line, one branch per kind of token.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void TScriptHighlighter::highlightBlock(const QString& text) {
    // The mark is set once and kept through later colourings. The text block owns the object and
    // deletes it.
    if (!IsColoured(currentBlock()))
        setCurrentBlockUserData(new TColoured);
    const qsizetype n = text.size();
    // Open sample references on this line, by bracket depth.
    int depth = 0;
    int sampleDepths[8];
    int samples = 0;
    // A statement starts at the line's start and after ";".
    bool statementStart = true;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('#')) {
            setFormat(int(i), int(n - i), m_Formats[skComment]);
            return;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // The runner takes "!" as a command only as the statement's
            // very first character.
            statementStart = false;
            ++i;
            continue;
        }
        if (statementStart && c == QLatin1Char('!')) {
            qsizetype end = i + 1;
            while (end < n && IsNameChar(text[end]))
                ++end;
            setFormat(int(i), int(end - i), m_Formats[skCommand]);
            i = end;
            statementStart = false;
            continue;
        }
        // True for the very next character only: "x;!run" holds a command, "x; !run" does not,
        // because the blank resets it.
        statementStart = c == QLatin1Char(';');
        if (IsNameStart(c)) {
            qsizetype end = i + 1;
            while (end < n && IsNameChar(text[end]))
                ++end;
            qsizetype next = end;
            // Blanks may stand before the bracket, so "sin (x)" is a function too. A name without
            // a bracket keeps the default colour.
            while (next < n && text[next] == QLatin1Char(' '))
                ++next;
            if (next < n && text[next] == QLatin1Char('('))
                setFormat(int(i), int(end - i), m_Formats[skFunction]);
            i = end;
        } else if (IsDigit(c) || (c == QLatin1Char('.') && i + 1 < n && IsDigit(text[i + 1]))) {
            const qsizetype end = NumberEnd(text, i);
            setFormat(int(i), int(end - i), m_Formats[skNumber]);
            i = end;
        } else if (c == QLatin1Char('[')) {
            // "[" name ":" opens a sample reference.
            qsizetype end = i + 1;
            while (end < n && text[end] == QLatin1Char(' '))
                ++end;
            const qsizetype name = end;
            while (end < n && IsNameChar(text[end]))
                ++end;
            ++depth;
            // The name must not be empty and the colon must follow it directly. The bracket, name
            // and colon are coloured as one piece and skipped, so the name is not read again as a
            // token of its own.
            if (end > name && end < n && text[end] == QLatin1Char(':')) {
                setFormat(int(i), int(end + 1 - i), m_Formats[skSample]);
                // A ninth open reference is not remembered: its beginning is coloured, its "]" is
                // not.
                if (samples < 8)
                    sampleDepths[samples++] = depth;
                i = end + 1;
            } else {
                ++i;
            }
        } else if (c == QLatin1Char(']')) {
            if (samples > 0 && sampleDepths[samples - 1] == depth) {
                setFormat(int(i), 1, m_Formats[skSample]);
                --samples;
            }
            // A "]" without a partner takes the depth below zero. That does no harm, since depths
            // are only compared with each other.
            --depth;
            ++i;
        } else {
            ++i;
        }
    }
}
