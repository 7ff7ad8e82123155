/*
 * Draws three kinds of marks on a plain text editor: a failed statement, undefined names and calls
 * with remembered values. ShowMarks turns the first two into extra selections of the text; the
 * failure also colours the gutter, where the calls appear as squares. The gutter is a child widget
 * in the margin left of the viewport and passes its painting and tooltips back to the editor.
 * Marks are stored as plain character positions that do not move with edits, so they have to be
 * set anew after a change.
 */
#include "ui/script/ScriptEditor.h"

#include "ui/script/ScriptHighlighter.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>

// The gutter paints through its editor, which knows the lines' places.
class TLineNumberArea : public QWidget {
public:
    explicit TLineNumberArea(TScriptEditor* editor) : QWidget(editor), m_pEditor(editor) {
        setObjectName(QStringLiteral("LineNumbers"));
    }
    QSize sizeHint() const override { return {m_pEditor->LineNumbersWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_pEditor->PaintLineNumbers(event); }
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        const auto* help = static_cast<QHelpEvent*>(event);
        // The gutter and the viewport start at the same height, so the gutter's y serves as a
        // viewport y without conversion.
        const QString tip = m_pEditor->GutterTipAt(help->pos().y());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }

private:
    TScriptEditor* m_pEditor;
};

namespace {
// Space left and right of the numbers.
constexpr int kGutterPadding = 4;

// The side of the square mark of a call with remembered values.
int MarkSize(const QFontMetrics& metrics) {
    // Half the line height, but at least 6 pixels: a height of 17 gives 8, a height of 10 gives 6.
    return std::max(6, metrics.height() / 2);
}
} // namespace

TScriptEditor::TScriptEditor(QWidget* parent)
    : QPlainTextEdit(parent), m_pGutter(new TLineNumberArea(this)) {
    connect(this, &QPlainTextEdit::blockCountChanged, this, &TScriptEditor::UpdateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &TScriptEditor::UpdateGutter);
    // Only a change of the text counts as an edit; the highlighter's
    // colours do not.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Without this test each keystroke would emit FailureCleared. The mark is cleared before
        // the signal, so a slot that asks HasFailureMark gets false.
        if (!HasFailureMark())
            return;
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
    // One digit more for each division by ten: 1234 goes to 123, 12 and 1, which makes 4.
    for (int lines = std::max(1, blockCount()); lines >= 10; lines /= 10)
        ++digits;
    // At least three digits, so that the text does not move for short scripts.
    digits = std::max(digits, 3);
    // Room for the mark of a call with remembered values left of the number.
    return 2 * kGutterPadding + MarkSize(fontMetrics()) +
           fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void TScriptEditor::UpdateGutterWidth() {
    // The margin narrows the viewport, and the viewport's resize reaches resizeEvent, which gives
    // the gutter its new width.
    setViewportMargins(LineNumbersWidth(), 0, 0, 0);
}

void TScriptEditor::UpdateGutter(const QRect& rect, int dy) {
    // A nonzero dy is a scroll, so the painted gutter is shifted along with the text; otherwise
    // just the strip beside the changed text is repainted.
    if (dy != 0)
        m_pGutter->scroll(0, dy);
    else
        m_pGutter->update(0, rect.y(), m_pGutter->width(), rect.height());
    // An update of the whole viewport can follow a change such as another font, which alters the
    // digit width.
    if (rect.contains(viewport()->rect()))
        UpdateGutterWidth();
}

void TScriptEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    m_pGutter->setGeometry(QRect(area.left(), area.top(), LineNumbersWidth(), area.height()));
}

void TScriptEditor::MarkFailure(int begin, int end) {
    m_iFailBegin = begin;
    // An end before the begin makes an empty range. A negative begin would count as no mark at
    // all, see HasFailureMark.
    m_iFailEnd = std::max(begin, end);
    ShowMarks();
    m_pGutter->update();
}

void TScriptEditor::MarkUndefinedNames(std::vector<TNameMark> marks) {
    m_Names = std::move(marks);
    ShowMarks();
}

void TScriptEditor::MarkRememberedCalls(std::vector<TCallMark> marks) {
    m_Calls = std::move(marks);
    // These marks appear in the gutter alone, so the text's selections need no rebuilding.
    m_pGutter->update();
}

QColor TScriptEditor::RememberedColor() {
    return QColor(224, 128, 0);
}

QString TScriptEditor::GutterTipAt(int y) const {
    const QTextCursor cursor = cursorForPosition(QPoint(0, y));
    const int line = cursor.block().blockNumber();
    QStringList tips;
    for (const TCallMark& mark : m_Calls)
        if (document()->findBlock(mark.position).blockNumber() == line)
            tips << mark.tip;
    return tips.join(QLatin1Char('\n'));
}

void TScriptEditor::ShowMarks() {
    QList<QTextEdit::ExtraSelection> selections;
    // The count includes the closing paragraph separator, so the last cursor position is size - 1:
    // "abc" has size 4 and positions 0 to 3.
    const int size = document()->characterCount();
    if (HasFailureMark()) {
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(FailureColor());
        mark.cursor = QTextCursor(document());
        // The first call sets both ends of the cursor, the second moves one and leaves the anchor.
        // A failure beyond the text is cut to its end, while a name that does not fit is left out
        // below.
        mark.cursor.setPosition(std::min(m_iFailBegin, size - 1));
        mark.cursor.setPosition(std::min(m_iFailEnd, size - 1), QTextCursor::KeepAnchor);
        selections.append(mark);
    }
    for (const TNameMark& name : m_Names) {
        if (name.position + name.length >= size)
            continue;
        QTextEdit::ExtraSelection mark;
        mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark.format.setUnderlineColor(QColor(224, 128, 0));
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(name.position);
        mark.cursor.setPosition(name.position + name.length, QTextCursor::KeepAnchor);
        selections.append(mark);
    }
    // This call replaces the whole list, which is why the failure and the names are rebuilt
    // together whenever either changes.
    setExtraSelections(selections);
}

QString TScriptEditor::ToolTipAt(int position) const {
    for (const TNameMark& name : m_Names)
        if (position >= name.position && position < name.position + name.length)
            return QStringLiteral("%1 is not defined: it reads 0").arg(name.name);
    const QTextBlock block = document()->findBlock(position);
    // The highlighter stores its reasons by column, so the block's start is subtracted.
    QString reason = TScriptHighlighter::ErrorReason(block, position - block.position());
    if (!reason.isEmpty())
        return reason;
    // CallTip is empty until someone sets it, and calling an empty std::function throws.
    return CallTip ? CallTip(position) : QString();
}

bool TScriptEditor::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QPlainTextEdit::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // The event's own position counts from this widget's corner, gutter included, whereas
    // cursorForPosition expects viewport coordinates.
    const QPoint at = viewport()->mapFromGlobal(help->globalPos());
    const QString tip = ToolTipAt(cursorForPosition(at).position());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

void TScriptEditor::ClearFailure() {
    if (!HasFailureMark())
        return;
    m_iFailBegin = m_iFailEnd = -1;
    ShowMarks();
    m_pGutter->update();
}

void TScriptEditor::PaintLineNumbers(QPaintEvent* event) {
    QPainter painter(m_pGutter);
    const QPalette& colors = palette();
    painter.fillRect(event->rect(), colors.color(QPalette::Window));
    // With no failure both stay -1, which no block number equals, so the test in the loop needs no
    // extra flag.
    int failFirst = -1;
    int failLast = -1;
    if (HasFailureMark()) {
        failFirst = document()->findBlock(m_iFailBegin).blockNumber();
        // The end is exclusive: if the statement's last character is a newline, the end itself
        // lies on the next line, which must not be coloured. The max keeps an empty range on its
        // own line.
        failLast = document()->findBlock(std::max(m_iFailBegin, m_iFailEnd - 1)).blockNumber();
    }
    std::vector<int> marked;
    marked.reserve(m_Calls.size());
    // The lines are looked up once per paint, not again for each painted line.
    for (const TCallMark& mark : m_Calls)
        marked.push_back(document()->findBlock(mark.position).blockNumber());
    const int markSize = MarkSize(fontMetrics());
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    // Block geometry is in document coordinates; contentOffset turns it into viewport ones, which
    // the gutter shares vertically.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int lineHeight = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        if (block.isVisible() && bottom >= event->rect().top()) {
            // The order matters: background first, then the square, then the number, as each is
            // painted over the one before.
            if (number >= failFirst && number <= failLast)
                painter.fillRect(0, top, m_pGutter->width(), bottom - top, FailureColor());
            // The square is centred on the first row of the block, which may be taller when
            // wrapped: a row of 17 and a square of 8 put it 4 pixels down.
            if (std::find(marked.begin(), marked.end(), number) != marked.end())
                painter.fillRect(kGutterPadding / 2, top + (lineHeight - markSize) / 2, markSize,
                                 markSize, RememberedColor());
            painter.setPen(colors.color(QPalette::PlaceholderText));
            painter.drawText(0, top, m_pGutter->width() - kGutterPadding, lineHeight,
                             Qt::AlignRight, QString::number(number + 1));
        }
        block = block.next();
        top = bottom;
        ++number;
    }
}
