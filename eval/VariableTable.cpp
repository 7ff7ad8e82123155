/*
 * Keeps the numeric variables that expressions read and turns them to and from text. LoadVariables
 * splits name=value lines into table entries, and TableText writes the entries back as such lines;
 * both use the text remembered in each TVariable, so a value that stays the same between load and
 * save is not converted again. TNodeVar reads the same table while an expression is evaluated.
 * SetVariable sorts names: letters only go to the table, sample references are handed to
 * SetSample, and other names throw.
 */
#include "eval/VariableTable.h"

#include "eval/Evaluator.h"
#include "eval/RunState.h"
#include "eval/SampleReference.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kE = 2.718281828459045;
constexpr double kPi = 3.141592653589793;

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

// The base gets the name before the last initializer moves it away. The node keeps pointers into
// the state, so the state must outlive it.
TNodeVar::TNodeVar(TRunState& state, std::string name)
    : TNodeValue(name), m_pTable(&state.Variables), m_pStrict(&state.StrictNames),
      m_sName(std::move(name)) {}

double TNodeVar::Read() const {
    // Strictness and entry are looked up at each read, so a node still works after the table was
    // cleared or reloaded. In the lenient case try_emplace leaves an existing entry as it is.
    if (*m_pStrict) {
        const auto found = m_pTable->find(m_sName);
        if (found == m_pTable->end())
            throw MessageError(UndefinedNameMessage(m_sName));
        return found->second.value;
    }
    return m_pTable->try_emplace(m_sName).first->second.value;
}

std::string UndefinedNameMessage(const std::string& name) {
    return name + " is not defined";
}

bool IsSampleReference(const std::string& text) {
    return !text.empty() && text.front() == '[' && text.back() == ']' &&
           text.find(':') != std::string::npos;
}

bool IsVariableName(const std::string& name) {
    // An empty name starts as false and so ends in the exception below, as does x1 because of its
    // digit.
    bool letters = !name.empty();
    for (char c : name)
        letters = letters && IsLetter(c);
    if (letters)
        return true;
    if (IsSampleReference(name))
        return false;
    throw MessageError(Format("Invalid variable name '%s'", name.c_str()));
}

double ToNumber(std::string_view text) {
    double value = 0.0;
    if (TextToFloat(text, value))
        return value;
    // A text beyond the double range reads as an infinity, which the table
    // saves as "INF" or "-INF"; those texts must load back as the same value.
    const std::string trimmed = Trim(text);
    if (trimmed == "INF" || trimmed == "-INF")
        return trimmed[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return CAtof(text);
}

namespace {

// Compares the representation, not the number: 0.0 and -0.0 differ, so a remembered text cannot
// hide a changed sign, and a NaN matches itself, so its text is not rewritten at each save.
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Sets `variable` from the text of a variables line.
void AssignFromText(TVariable& variable, std::string_view text) {
    if (variable.hasText && variable.text == text) {
        if (!variable.hasTextValue) {
            variable.textValue = ToNumber(text);
            variable.hasTextValue = true;
        }
        // This also undoes a change made since the text was written. If the text was rounded, as
        // for one third, the value set here differs from textOf, and the next TextOf writes the
        // text again.
        variable.value = variable.textValue;
        return;
    }
    variable.value = ToNumber(text);
    // The incoming text is not remembered, because it may be spelled differently from what
    // FloatToStr writes, for example 1.50. The next TextOf fills these fields.
    variable.hasText = variable.hasTextValue = false;
}

const std::string& TextOf(TVariable& variable) {
    if (!variable.hasText || !SameBits(variable.textOf, variable.value)) {
        bool exact = false;
        variable.text = FloatToStr(variable.value, exact);
        variable.textOf = variable.value;
        variable.hasText = true;
        variable.textValue = variable.value;
        variable.hasTextValue = exact;
    }
    return variable.text;
}

void SetConstant(VariableTable& table, std::string_view name, double value) {
    auto it = table.find(name);
    if (it == table.end())
        it = table.emplace(std::string(name), TVariable{}).first;
    // Only the value is set; the remembered text is used again if the bits still match it.
    it->second.value = value;
}

} // namespace

void TEvaluator::SetVariable(const std::string& name, double value) {
    std::string trimmed = Trim(name);
    if (IsVariableName(trimmed))
        m_State.Variables[std::move(trimmed)].value = value;
    else
        SetSample(m_State, trimmed, value);
}

void TEvaluator::LoadVariables(const std::string& text) {
    // The table becomes exactly what the lines say. While the lines name the
    // table's variables in the table's order (the text this table saved), the
    // entries are updated in place; at the first other line the rest of the
    // table is dropped and the remaining lines are set one by one.
    VariableTable& table = m_State.Variables;
    auto next = table.begin();
    bool inOrder = true;
    auto dropRest = [&] {
        // Acts once: the erase makes next invalid, and the cleared flag keeps it from being used
        // again.
        if (inOrder) {
            table.erase(next, table.end());
            inOrder = false;
        }
    };
    try {
        size_t pos = 0;
        while (pos < text.size()) {
            while (pos < text.size() && IsLineBreak(text[pos]))
                ++pos;
            size_t end = pos;
            while (end < text.size() && !IsLineBreak(text[end]))
                ++end;
            std::string_view line(text.data() + pos, end - pos);
            pos = end;
            size_t equals = line.find('=');
            if (equals == std::string_view::npos)
                continue;
            std::string_view name = line.substr(0, equals);
            std::string_view value = line.substr(equals + 1);
            // With a, b and c in the table and lines for a and c, a is updated in place, then c
            // meets b, so b and c are erased and c is inserted anew. A repeated name also ends the
            // in-place mode, and its last line wins. Names are compared untrimmed here;
            // SetVariable trims them on the other path.
            if (inOrder && next != table.end() && next->first == name) {
                AssignFromText(next->second, value);
                ++next;
                continue;
            }
            dropRest();
            SetVariable(std::string(name), ToNumber(value));
        }
        dropRest();
    } catch (...) {
        // Without this, entries the failed load had not reached would survive from the earlier
        // table. Lines already applied stay applied.
        dropRest();
        throw;
    }
    // Set after the lines, so a line such as e=5 has no lasting effect.
    SetConstant(table, "e", kE);
    SetConstant(table, "Pi", kPi);
}

namespace {

std::string TableText(VariableTable& table) {
    size_t length = 0;
    // This pass brings the remembered texts up to date and counts 3 more for the equals sign and
    // the two line-end characters, so the second pass only copies into memory reserved once.
    for (auto& [name, variable] : table)
        length += name.size() + TextOf(variable).size() + 3;
    std::string text;
    text.reserve(length);
    for (auto& [name, variable] : table) {
        text += name;
        text += '=';
        text += TextOf(variable);
        text += "\r\n";
    }
    return text;
}

} // namespace

std::string ResetVariables(TRunState& state) {
    state.Variables.clear();
    SetConstant(state.Variables, "e", kE);
    SetConstant(state.Variables, "Pi", kPi);
    return TableText(state.Variables);
}

std::string TEvaluator::SaveVariables() const {
    return TableText(m_State.Variables);
}
