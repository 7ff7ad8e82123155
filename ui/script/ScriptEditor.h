#pragma once
// The script editor: a plain text editor with a gutter of line numbers at
// its left and the mark of a failed statement. The mark gives the
// statement's text a background colour and its line numbers the same
// colour in the gutter; the next edit of the text takes it away. Names read
// before anything gave them a value get a wavy underline and the tooltip
// "zz is not defined: it reads 0"; elsewhere the tooltip is CallTip's (the
// parameters of a "!" call). A call that leaves out parameters keeping
// remembered values other than their defaults gets a mark in the gutter on
// its line, whose tooltip says which. Syntax colouring is TScriptHighlighter's
// (ScriptHighlighter.h). Window thread only.
#include <QPlainTextEdit>

#include <functional>
#include <vector>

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

    // The names to underline: editor position, length and name of each.
    struct TNameMark {
        int position;
        int length;
        QString name;
    };
    void MarkUndefinedNames(std::vector<TNameMark> marks);
    const std::vector<TNameMark>& UndefinedNames() const { return m_Names; }
    // The tooltip at an editor position: the underlined name's, else the
    // runner's message for what is coloured red there, else CallTip's
    // (empty for none).
    QString ToolTipAt(int position) const;
    std::function<QString(int position)> CallTip;

    // The calls to mark in the gutter: editor position of the call and the
    // tooltip of its mark.
    struct TCallMark {
        int position;
        QString tip;
    };
    void MarkRememberedCalls(std::vector<TCallMark> marks);
    const std::vector<TCallMark>& RememberedCalls() const { return m_Calls; }
    // The tooltip of the gutter's mark on the line at gutter height `y`;
    // empty where there is none.
    QString GutterTipAt(int y) const;
    // The colour of the mark.
    static QColor RememberedColor();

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
    bool event(QEvent* event) override;

private:
    friend class TLineNumberArea;
    void PaintLineNumbers(QPaintEvent* event);
    void UpdateGutterWidth();
    void UpdateGutter(const QRect& rect, int dy);
    // The failure mark and the underlines as the editor's extra selections.
    void ShowMarks();

    QWidget* m_pGutter;
    int m_iFailBegin = -1;
    int m_iFailEnd = -1;
    std::vector<TNameMark> m_Names;
    std::vector<TCallMark> m_Calls;
};
