#include "eval/VariableTable.h"

#include "eval/Evaluator.h"
#include "eval/SampleReference.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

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

VariableTable& Variables() {
    static VariableTable table;
    return table;
}

long double TNodeVar::Leaf() {
    return m_pTable->try_emplace(m_sName, 0.0).first->second;
}

bool IsSampleReference(const std::string& text) {
    return !text.empty() && text.front() == '[' && text.back() == ']' &&
           text.find(':') != std::string::npos;
}

bool IsVariableName(const std::string& name) {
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
    return CAtof(text);
}

void TEvaluator::SetVariable(const std::string& name, double value) {
    std::string trimmed = Trim(name);
    if (IsVariableName(trimmed))
        Variables().insert_or_assign(std::move(trimmed), value);
    else
        SetSample(trimmed, value);
}

void TEvaluator::LoadVariables(const std::string& text) {
    Variables().clear();
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsLineBreak(text[pos]))
            ++pos;
        size_t end = pos;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        std::string_view line(text.data() + pos, end - pos);
        size_t equals = line.find('=');
        if (equals != std::string_view::npos)
            SetVariable(std::string(line.substr(0, equals)), ToNumber(line.substr(equals + 1)));
        pos = end;
    }
    SetVariable("e", kE);
    SetVariable("Pi", kPi);
}

std::string TEvaluator::SaveVariables() const {
    std::string text;
    for (const auto& [name, value] : Variables()) {
        text += name;
        text += '=';
        text += FloatToStr(value);
        text += "\r\n";
    }
    return text;
}
