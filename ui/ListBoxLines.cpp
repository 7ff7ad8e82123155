/*
 * Presents a list box as lines of UTF-8 text, one item per line. Text and SetText go through
 * TLineList, which joins and splits the lines, and then through Lines and SetLines.
 */
#include "ui/ListBoxLines.h"

#include "script/LineList.h"

#include <QListWidget>
#include <QStringList>

std::vector<std::string> TListBoxLines::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(m_pListBox->count()));
    for (int i = 0; i < m_pListBox->count(); ++i)
        lines.push_back(m_pListBox->item(i)->text().toStdString());
    return lines;
}

void TListBoxLines::SetLines(const std::vector<std::string>& lines) {
    // Refilling would lose the selection and the scroll position, so equal content leaves the list
    // alone.
    if (lines == Lines())
        return;
    QStringList items;
    items.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        items.append(QString::fromStdString(line));
    m_pListBox->clear();
    m_pListBox->addItems(items);
}

std::string TListBoxLines::Text() const {
    TLineList lines;
    lines.Lines() = Lines();
    return lines.Text();
}

void TListBoxLines::SetText(const std::string& text) {
    TLineList lines;
    lines.SetText(text);
    SetLines(lines.Lines());
}
