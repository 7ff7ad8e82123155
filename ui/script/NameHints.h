#pragma once
// The editor's hints about names: a moment after each edit of the script or
// of the variables list, the names that a statement reads before anything
// gave them a value are underlined (script/NameReads.h), and the tooltip of
// a "!" call of a library function lists the parameter values it will use,
// marking those it leaves out, which keep the values remembered from the
// last call. A call that leaves out parameters whose remembered values are
// not their defaults gets a mark in the editor's gutter
// (script/RememberedValues.h). Scripts beyond kLongestScript bytes get no underlines (the
// colours and the run are unaffected). Window thread only; the remembered
// values are read only while no run has the session.
#include "script/NameReads.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <string>

class QTimer;
class TScriptEditor;
class TSession;

class TNameHints : public QObject {
    Q_OBJECT
public:
    using VariableNames = std::function<std::set<std::string>()>;
    TNameHints(TScriptEditor* editor, TSession& session, VariableNames variables);

    // Looks again now, or a moment after the last of a burst of changes.
    void Refresh();
    void Schedule();
    // The tooltip of the call under editor position `position`; empty when
    // none is there.
    QString CallTip(int position) const;

    // Whether a "!" call's parameter is an expression, as the registry says.
    IsExpressionParameter ExpressionParameters() const;

    static constexpr size_t kLongestScript = 1 << 20;

private:
    TScriptEditor* m_pEditor;
    TSession& m_Session;
    VariableNames m_Variables;
    QTimer* m_pTimer;
    // Per library function, the positions of its real-valued parameters.
    std::map<std::string, std::set<int>> m_Expressions;
};
