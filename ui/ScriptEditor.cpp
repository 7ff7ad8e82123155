/*
 * Adds a line-number gutter and a failure mark to a plain text editor. The gutter is a child
 * widget lying in the left viewport margin; the editor's signals keep its width and scroll
 * position in step with the text, and its paint events come back to PaintLineNumbers. The mark is
 * a pair of text positions, -1 when there is none, which both the text's extra selection and the
 * gutter follow.
 */
#include "ui/ScriptEditor.h"

#include <QPainter>
#include <QTextBlock>

// The gutter paints through its editor, which knows the lines' places.
class TLineNumberArea : public QWidget {
public:
    explicit TLineNumberArea(TScriptEditor* editor) : QWidget(editor), m_pEditor(editor) {
        setObjectName(QStringLiteral("LineNumbers"));
    }
    // The height is left at 0 because resizeEvent sets the gutter's real geometry.
    QSize sizeHint() const override { return {m_pEditor->LineNumbersWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_pEditor->PaintLineNumbers(event); }

private:
    TScriptEditor* m_pEditor;
};

namespace {
// Space left and right of the numbers.
constexpr int kGutterPadding = 4;
} // namespace

TScriptEditor::TScriptEditor(QWidget* parent)
    : QPlainTextEdit(parent), m_pGutter(new TLineNumberArea(this)) {
    connect(this, &QPlainTextEdit::blockCountChanged, this, &TScriptEditor::UpdateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &TScriptEditor::UpdateGutter);
    // Only a change of the text counts as an edit; the highlighter's
    // colours do not.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!HasFailureMark())
            return;
        // Cleared before the signal, so that a receiver already finds no mark. A direct call of
        // ClearFailure sends no signal.
        ClearFailure();
        emit FailureCleared();
    });
    UpdateGutterWidth();
}

QColor TScriptEditor::FailureColor() {
    return QColor(255, 210, 210);
}

int TScriptEditor::LineNumbersWidth() const {
    int digits = 1;
    // One digit more for each division by ten: 1000 lines take three divisions and give 4 digits.
    for (int lines = std::max(1, blockCount()); lines >= 10; lines /= 10)
        ++digits;
    // At least three digits, so that the text does not move for short scripts.
    digits = std::max(digits, 3);
    return 2 * kGutterPadding + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void TScriptEditor::UpdateGutterWidth() {
    setViewportMargins(LineNumbersWidth(), 0, 0, 0);
}

void TScriptEditor::UpdateGutter(const QRect& rect, int dy) {
    // After scrolling, the gutter's pixels move along with the text and only the uncovered part is
    // painted again; otherwise just the rows of the changed area are.
    if (dy != 0)
        m_pGutter->scroll(0, dy);
    else
        m_pGutter->update(0, rect.y(), m_pGutter->width(), rect.height());
    // A request for the whole viewport may come from a change that also alters the width of a
    // digit, such as a new font.
    if (rect.contains(viewport()->rect()))
        UpdateGutterWidth();
}

void TScriptEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // No layout manages the gutter, so it is placed by hand over the margin at each resize.
    m_pGutter->setGeometry(QRect(area.left(), area.top(), LineNumbersWidth(), area.height()));
}

void TScriptEditor::MarkFailure(int begin, int end) {
    m_iFailBegin = begin;
    // An end before the beginning gives an empty range at `begin`.
    m_iFailEnd = std::max(begin, end);
    QTextEdit::ExtraSelection mark;
    mark.format.setBackground(FailureColor());
    mark.cursor = QTextCursor(document());
    mark.cursor.setPosition(m_iFailBegin);
    mark.cursor.setPosition(m_iFailEnd, QTextCursor::KeepAnchor);
    // Extra selections lie over the text without changing the document, so setting the mark does
    // not fire textChanged and take itself away.
    setExtraSelections({mark});
    m_pGutter->update();
}

void TScriptEditor::ClearFailure() {
    if (!HasFailureMark())
        return;
    m_iFailBegin = m_iFailEnd = -1;
    setExtraSelections({});
    m_pGutter->update();
}

void TScriptEditor::PaintLineNumbers(QPaintEvent* event) {
    QPainter painter(m_pGutter);
    const QPalette& colors = palette();
    painter.fillRect(event->rect(), colors.color(QPalette::Window));
    // Line numbers start at 0, so the pair -1, -1 matches no line.
    int failFirst = -1;
    int failLast = -1;
    if (HasFailureMark()) {
        failFirst = document()->findBlock(m_iFailBegin).blockNumber();
        // The end is exclusive: a mark that ends at the start of the next line must not colour
        // that line's number. The max keeps an empty mark on its own line.
        failLast = document()->findBlock(std::max(m_iFailBegin, m_iFailEnd - 1)).blockNumber();
    }
    // Starts at the first visible line and stops below the area to paint, so the cost does not
    // grow with the script.
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int lineHeight = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        if (block.isVisible() && bottom >= event->rect().top()) {
            if (number >= failFirst && number <= failLast)
                painter.fillRect(0, top, m_pGutter->width(), bottom - top, FailureColor());
            painter.setPen(colors.color(QPalette::PlaceholderText));
            painter.drawText(0, top, m_pGutter->width() - kGutterPadding, lineHeight,
                             Qt::AlignRight, QString::number(number + 1));
        }
        block = block.next();
        top = bottom;
        ++number;
    }
}
