#pragma once
// Syntax colours of the script editor: comments ("#" to the end of the
// line), commands ("!" and its name as a statement's first characters, as
// the runner reads them), the names of called functions,
// numbers, and sample references ("[" name ":" and the closing "]"). Each
// line is coloured on its own.
//
// Colouring is lazy, so that loading a script of megabytes costs no more
// than showing its first page: a line is coloured when it is first painted
// or when it is edited, never before. (A QSyntaxHighlighter left to itself
// would lay out every line of the document at each load.) Window thread
// only.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QPlainTextEdit;

class TScriptHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum TKind { skComment, skCommand, skFunction, skNumber, skSample, skKinds };

    // Colours `editor`'s document, for as long as both live.
    explicit TScriptHighlighter(QPlainTextEdit* editor);

    // The colour of each kind, for the tests and the legend.
    static QColor KindColor(TKind kind);

    // True when the line has been coloured since its text last changed.
    static bool IsColoured(const QTextBlock& block);

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The lines touched by an edit: the first and last are coloured at once
    // (short edits: all of them); lines new in a long insertion wait until
    // they are painted.
    void TextChanged(int from, int removed, int added);
    void ColourVisibleLines();
    void Colour(const QTextBlock& block);

    QPlainTextEdit* m_pEditor;
    QTextCharFormat m_Formats[skKinds];
    bool m_bColouring = false;
};
