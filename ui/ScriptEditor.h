#pragma once
// The script editor: a plain text editor with a gutter of line numbers at
// its left and the mark of a failed statement. The mark gives the
// statement's text a background colour and its line numbers the same
// colour in the gutter; the next edit of the text takes it away. Syntax
// colouring is TScriptHighlighter's (ScriptHighlighter.h). Window thread
// only.
#include <QPlainTextEdit>

class TScriptEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TScriptEditor(QWidget* parent = nullptr);

    // Marks the editor positions [begin, end) as the failed statement.
    void MarkFailure(int begin, int end);
    // Takes the mark away; nothing when there is none.
    void ClearFailure();
    bool HasFailureMark() const { return m_iFailBegin >= 0; }
    int FailureBegin() const { return m_iFailBegin; }
    int FailureEnd() const { return m_iFailEnd; }

    // The gutter, and its width for the current number of lines.
    QWidget* LineNumbers() const { return m_pGutter; }
    int LineNumbersWidth() const;

    // The colour of the mark, in the text and in the gutter.
    static QColor FailureColor();

signals:
    // The mark went away with an edit.
    void FailureCleared();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TLineNumberArea;
    void PaintLineNumbers(QPaintEvent* event);
    void UpdateGutterWidth();
    void UpdateGutter(const QRect& rect, int dy);

    QWidget* m_pGutter;
    int m_iFailBegin = -1;
    int m_iFailEnd = -1;
};
