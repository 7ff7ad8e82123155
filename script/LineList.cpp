/*
 * Keeps a text as separate lines and joins them again, with CR LF after each one.
 */
#include "script/LineList.h"

std::string TLineList::Text() const {
    std::string text;
    for (const std::string& line : m_Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TLineList::SetText(const std::string& text) {
    m_Lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            m_Lines.push_back(text.substr(start));
            break;
        }
        m_Lines.push_back(text.substr(start, end - start));
        // CR LF counts as one break, so "a\r\nb" continues at 3 and adds no empty line.
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}
