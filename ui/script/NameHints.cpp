/*
 * Works out hints from the script's text and hands them to the editor. Edits and finished runs
 * restart one timer, whose end calls Refresh; that replaces the underlines and, when no run holds
 * the session, the gutter marks. CallTip works on demand: the editor calls it for a tooltip, and
 * it parses just the line that holds the position. The parsing counts UTF-8 bytes while the editor
 * counts characters, so offsets are converted where the two meet.
 */
#include "ui/script/NameHints.h"

#include "func/FuncBase.h"
#include "platform/Text.h"
#include "script/Commands.h"
#include "script/NameReads.h"
#include "script/RememberedValues.h"
#include "script/Session.h"
#include "ui/common/BackgroundRun.h"
#include "ui/common/Forms.h"
#include "ui/script/ScriptEditor.h"
#include "ui/script/ScriptText.h"

#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int kDelayMs = 300;
// More underlines than this tell nothing more.
constexpr size_t kMostMarks = 1000;

// The names of the list `text`, one function a line.
std::vector<std::string> Names(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    // A name is taken once its newline is found: a list of two names needs two newlines, and text
    // after the last newline is not returned.
    for (size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start))
        names.push_back(text.substr(start, end - start));
    return names;
}

// The tooltip of a call's gutter mark: each left-out value and where it
// comes from.
QString RememberedTip(const TRememberedCall& call) {
    QStringList lines{QString::fromStdString(call.function) +
                      QStringLiteral(" leaves out parameters that keep remembered values:")};
    for (const TRememberedValue& kept : call.kept) {
        // A number above 0 is a line that sets the value; 0 or less means that it came from an
        // earlier call.
        const QString from = kept.setOnLine > 0
                                 ? QStringLiteral("as line %1 sets it").arg(kept.setOnLine)
                                 : QStringLiteral("from an earlier call");
        lines << QStringLiteral("%1 = %2 %3 (its default is %4)")
                     .arg(QString::fromStdString(kept.name), QString::fromStdString(kept.value),
                          from, QString::fromStdString(kept.defaultValue));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TNameHints::TNameHints(TScriptEditor* editor, TSession& session, VariableNames variables)
    : QObject(editor), m_pEditor(editor), m_Session(session), m_Variables(std::move(variables)),
      m_pTimer(new QTimer(this)) {
    // The positions are collected once, here, so functions registered later are not in
    // m_Expressions. f is taken as found because its name comes from the same manager's list.
    for (const std::string& name : Names(session.FuncManager.GetFunctionNames())) {
        const TFuncBase* f = session.FuncManager.FindFunction(name);
        for (const auto& [paramName, param] : f->Params())
            if (param->Type() == ptDbl)
                m_Expressions[name].insert(param->Index());
    }
    m_pTimer->setSingleShot(true);
    m_pTimer->setInterval(kDelayMs);
    connect(m_pTimer, &QTimer::timeout, this, &TNameHints::Refresh);
    // Nothing here watches the variables themselves; a change to them shows at the next Schedule
    // or Refresh.
    connect(editor, &QPlainTextEdit::textChanged, this, &TNameHints::Schedule);
    connect(&AppRunner(), &TBackgroundRun::Finished, this, &TNameHints::Schedule);
    // The editor keeps a plain pointer to this object through the lambda, so the hints must live
    // as long as tooltips can be asked for. Being the editor's child ties the two lifetimes
    // together.
    editor->CallTip = [this](int position) { return CallTip(position); };
}

IsExpressionParameter TNameHints::ExpressionParameters() const {
    return [this](const std::string& function, int index) {
        const auto found = m_Expressions.find(function);
        // An unknown function has no entry and answers false for whatever index is asked.
        return found != m_Expressions.end() && found->second.count(index) != 0;
    };
}

void TNameHints::Schedule() {
    // Starting a running timer begins its wait again: edits at 0, 200 and 400 ms give one Refresh,
    // at 700 ms.
    m_pTimer->start();
}

void TNameHints::Refresh() {
    // A direct call also stands in for the pending one, which would repeat the same work.
    m_pTimer->stop();
    const QString text = m_pEditor->toPlainText();
    std::vector<TScriptEditor::TNameMark> marks;
    const std::string script = ScriptBytes(text);
    // For a longer script the list stays empty but is still handed over, which removes underlines
    // set while the script was shorter.
    if (script.size() <= kLongestScript) {
        for (const TNameRead& read :
             UndefinedNameReads(script, m_Variables(), ExpressionParameters())) {
            if (marks.size() == kMostMarks)
                break;
            // The offset is in bytes and is converted; the length is taken from the QString, since
            // a name with "é" has more bytes than characters.
            marks.push_back({EditorPosition(script, read.offset),
                             static_cast<int>(QString::fromStdString(read.name).size()),
                             QString::fromStdString(read.name)});
        }
    }
    m_pEditor->MarkUndefinedNames(std::move(marks));
    // The remembered values are the session's, readable only between runs;
    // the end of a run looks again.
    if (!AppRunner().SessionFree())
        return;
    // Getting here needs a free session; during a run the gutter keeps the marks it had.
    std::vector<TScriptEditor::TCallMark> calls;
    if (script.size() <= kLongestScript)
        for (const TRememberedCall& call : RememberedCalls(script, m_Session.FuncManager)) {
            if (calls.size() == kMostMarks)
                break;
            calls.push_back({EditorPosition(script, call.offset), RememberedTip(call)});
        }
    m_pEditor->MarkRememberedCalls(std::move(calls));
}

QString TNameHints::CallTip(int position) const {
    if (!AppRunner().SessionFree())
        return {};
    // The call on this line that the position lies in: "!" at a
    // statement's start, the name, "(" and the parameters up to ")".
    const QTextBlock block = m_pEditor->document()->findBlock(position);
    const std::string line = ScriptBytes(block.text());
    // The position as a byte index into the line: the text left of it is encoded and its bytes are
    // counted.
    const int at =
        static_cast<int>(ScriptBytes(block.text().left(position - block.position())).size());
    size_t bang = std::string::npos;
    // The last match wins, so with several calls on the line the one nearest before the position
    // is taken. The test of the preceding character keeps out a "!" inside an expression.
    for (size_t i = 0; i < line.size() && static_cast<int>(i) <= at; ++i)
        if (line[i] == '!' && (i == 0 || line[i - 1] == ';'))
            bang = i;
    if (bang == std::string::npos)
        return {};
    const size_t open = line.find('(', bang);
    if (open == std::string::npos)
        return {};
    // The parameters up to the ")" that closes the call, as the runner cuts
    // them.
    bool closed = false;
    const std::vector<TParameterText> params = ParameterTexts(line.substr(open + 1), closed);
    // The sum is the index of the closing bracket. In "!F(1,2)" the "(" is at 2 and the last
    // parameter has offset 2 and length 1, so 2+1+2+1 = 6: position 6 still gets the tip, 7 does
    // not. A closed call must yield at least one entry, as back() is read.
    if (!closed || static_cast<int>(open) + 1 + params.back().offset +
                           static_cast<int>(params.back().text.size()) <
                       at)
        return {};
    std::vector<std::string> given;
    given.reserve(params.size());
    for (const TParameterText& param : params)
        given.push_back(Trim(param.text));
    const std::string name = Trim(std::string_view(line).substr(bang + 1, open - bang - 1));
    const TFuncBase* f = m_Session.FuncManager.FindFunction(name);
    if (f == nullptr)
        return {};
    // "F()" arrives as one empty parameter; it is dropped so that the first position counts as
    // left out.
    if (given.size() == 1 && given[0].empty())
        given.clear();
    // In the order of the call's positions.
    std::vector<const std::pair<const std::string, std::unique_ptr<TParameter>>*> ordered;
    // Pointers are sorted because the entries own their parameters through unique_ptr and cannot
    // be copied.
    for (const auto& entry : f->Params())
        ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(),
              [](const auto* a, const auto* b) { return a->second->Index() < b->second->Index(); });
    QStringList lines{QString::fromStdString(name) + QStringLiteral(" will use:")};
    for (const auto* entry : ordered) {
        const auto index = static_cast<size_t>(entry->second->Index());
        // Positions count from 0: with "!F(5)" index 0 shows 5, and index 1 is not below the size
        // 1, so it shows the parameter's stored value.
        const bool remembered = index >= given.size();
        lines << QStringLiteral("%1 = %2%3")
                     .arg(QString::fromStdString(entry->first),
                          QString::fromStdString(remembered ? entry->second->AsText()
                                                            : given[index]),
                          remembered ? QStringLiteral("  (remembered from the last call)")
                                     : QString());
    }
    return lines.join(QLatin1Char('\n'));
}
