#pragma once
// Syntax colours of the script editor, found by the runner's own readers
// (script/ScriptColours.h): comments, commands, the expression functions,
// numbers, sample references, and in red with a wavy underline what the
// runner would refuse, the runner's message as its tooltip. Each line is
// coloured on its own.
//
// Colouring is lazy, so that loading a script of megabytes costs no more
// than showing its first page: a line is coloured when it is first painted
// or when it is edited, never before, and again when painted after an edit
// above it changed the brackets open at its start (a statement continued
// inside brackets is coloured with its earlier lines). (A QSyntaxHighlighter left to itself
// would lay out every line of the document at each load.) Window thread
// only.
#include "eval/RunState.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <set>
#include <string>
#include <vector>

class QPlainTextEdit;

class TScriptHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // In the order of TColourKind.
    enum TKind { skComment, skCommand, skFunction, skNumber, skSample, skError, skKinds };

    // Colours `editor`'s document, for as long as both live; `functionNames`
    // are the library functions' names, one per line.
    TScriptHighlighter(QPlainTextEdit* editor, const std::string& functionNames);

    // The colour of each kind, for the tests and the legend.
    static QColor KindColor(TKind kind);

    // True when the line has been coloured since its text last changed.
    static bool IsColoured(const QTextBlock& block);
    // Why the runner refuses what is coloured red at character `column` of
    // the line (its message); empty where nothing is red.
    static QString ErrorReason(const QTextBlock& block, int column);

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
    // The depth of brackets at the start of `block`, and the first line of
    // the statement open there (for a depth above 0), counted from the
    // start of the document as far as needed and kept until an edit above.
    int DepthAt(const QTextBlock& block, int& regionStart);

    QPlainTextEdit* m_pEditor;
    std::set<std::string> m_FunctionNames;
    // The parses of the colouring use a run state of their own.
    TRunState m_Scratch;
    QTextCharFormat m_Formats[skKinds];
    bool m_bColouring = false;
    // Per line from the first: the depth at its start and the first line of
    // the statement open there; as many lines as are known.
    std::vector<int> m_DepthAtStart;
    std::vector<int> m_RegionStart;
};
