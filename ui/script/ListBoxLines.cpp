/*
 * Presents the items of a list box as lines of text, either as a vector or as one string. Text and
 * SetText use a temporary TLineList to join and split, and go through Lines and SetLines, so the
 * items are the only store. Lines that differ from the present ones are checked for unreadable
 * values as soon as they are set.
 */
#include "ui/script/ListBoxLines.h"

#include "eval/Evaluator.h"
#include "platform/Numbers.h"
#include "script/LineList.h"
#include "script/VariablesFile.h"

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
    if (lines == Lines())
        return;
    QStringList items;
    items.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        items.append(QString::fromStdString(line));
    m_pListBox->clear();
    m_pListBox->addItems(items);
    MarkUnconverted();
}

void TListBoxLines::MarkUnconverted() {
    for (int i = 0; i < m_pListBox->count(); ++i) {
        QListWidgetItem* item = m_pListBox->item(i);
        const std::string line = item->text().toStdString();
        if (VariableLineConverts(line)) {
            // An item that was red before and converts now must lose both marks, as items outlive
            // a call.
            item->setData(Qt::ForegroundRole, QVariant());
            item->setToolTip(QString());
            continue;
        }
        // Without a '=' the search gives -1, so the value starts at 0 and is the whole line; the
        // find below wraps from npos to 0 likewise.
        const QString value = item->text().mid(item->text().indexOf(QLatin1Char('=')) + 1);
        item->setForeground(QColor(192, 0, 0));
        item->setToolTip(QStringLiteral("'%1' is not a number: it reads %2")
                             .arg(value, QString::fromStdString(
                                             FormatG(ToNumber(line.substr(line.find('=') + 1))))));
    }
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
