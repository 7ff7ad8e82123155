#pragma once
// A QListWidget as the script runner's variables list: one item per line,
// the items' texts as UTF-8 bytes. Window thread only: a background run
// works on a copy of the lines (SourceForm.h). A line whose value would be
// read through the fallback conversion (a silent 0) is marked.
#include "script/ScriptRunner.h"

#include <string>
#include <vector>

class QListWidget;

class TListBoxLines : public ILineList {
public:
    explicit TListBoxLines(QListWidget* listBox) : m_pListBox(listBox) {}

    std::string Text() const override;
    // Replaces the items only when the lines differ, so that a run that
    // leaves the variables alone keeps the list's selection and scrolling.
    void SetText(const std::string& text) override;

    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);
    // Marks the lines whose value does not read as the number it shows
    // ("x=abc" reads 0): red, with a tooltip that says what it reads.
    void MarkUnconverted();

private:
    QListWidget* m_pListBox;
};
