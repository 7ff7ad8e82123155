// The editor's colours against the runner: a table of lines, each run by the
// real runner and coloured by ScriptLineColours; a line is coloured as an
// error exactly where the runner refuses it, and what is coloured a
// comment, command, function, number or sample reference is read as one.
#include "script/ScriptColours.h"

#include "eval/RunState.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/ScriptFixture.h"

namespace {

using K = TColourKind;

class ScriptColoursTest : public ScriptFixture {
protected:
    std::vector<TColourSpan> Colours(const std::string& line) {
        return ScriptLineColours(
            line,
            [this](const std::string& name) { return FuncManager.FindFunction(name) != nullptr; },
            m_Scratch);
    }

    TRunState m_Scratch;
};

// The kind of the span that covers `text` in `line` exactly; none as
// ckComment with length -1.
TColourSpan SpanOf(const std::vector<TColourSpan>& spans, const std::string& line,
                   const std::string& text) {
    const int begin = static_cast<int>(line.find(text));
    for (const TColourSpan& span : spans)
        if (span.begin == begin && span.length == static_cast<int>(text.size()))
            return span;
    return {begin, -1, K::ckComment};
}

TEST_F(ScriptColoursTest, ColoursFollowTheRunner) {
    struct Case {
        const char* line;
        std::vector<std::pair<const char*, K>> spans;
    } cases[] = {
        {"2+3", {{"2", K::ckNumber}, {"3", K::ckNumber}}},
        {"# note", {{"# note", K::ckComment}}},
        {"a=1; b=2 #", {{"1", K::ckNumber}}},
        {"a=1 # note", {{"# note", K::ckError}}},
        {"a=1; # note", {{"# note", K::ckError}}},
        {"1e5", {{"1e5", K::ckNumber}}},
        {"2e", {{"2", K::ckNumber}, {"e", K::ckError}}},
        {"1,5", {{"1,5", K::ckNumber}}},
        {"!fft(s)", {{"!fft", K::ckError}}},
        {"!FFT(s)", {{"!FFT", K::ckCommand}}},
        {"!create(t; 4)", {{"!create", K::ckCommand}, {"4", K::ckNumber}}},
        {"!Formula(s; sin(n/10))", {{"!Formula", K::ckCommand}, {"sin", K::ckFunction}}},
        {"q = zz(1)", {{"zz(1)", K::ckError}}},
        {"x = sin(Pi/4)", {{"sin", K::ckFunction}, {"4", K::ckNumber}}},
        {"x = log10(2)", {{"log10", K::ckFunction}, {"2", K::ckNumber}}},
        {"[s:1] = 2", {{"[s:1]", K::ckSample}, {"2", K::ckNumber}}},
        {"[s:1] + 1", {{"[s:1]", K::ckSample}}},
        {"2 3", {{"3", K::ckError}}},
        {"x_y = 1", {{"x_y ", K::ckError}}},
        {"a=1; )", {{")", K::ckError}}},
    };
    for (const Case& c : cases) {
        SetUp();
        Make("s", {0, 0, 0, 0, 0, 0, 0, 0});
        const std::string line = c.line;
        const bool ok = Run(line).ok;
        const std::vector<TColourSpan> spans = Colours(line);
        bool error = false;
        for (const TColourSpan& span : spans)
            error = error || span.kind == K::ckError;
        EXPECT_EQ(!ok, error) << line;
        for (const auto& [text, kind] : c.spans) {
            const TColourSpan span = SpanOf(spans, line, text);
            EXPECT_NE(-1, span.length) << line << ": no span for " << text;
            EXPECT_EQ(static_cast<int>(kind), static_cast<int>(span.kind)) << line << ": " << text;
        }
    }
}

TEST_F(ScriptColoursTest, ColouringEvaluatesNothing) {
    // Indexes that overflow, divide by zero or draw are only parsed: the
    // line is coloured, nothing is thrown, no draw is taken.
    for (const char* line : {"[s:10^400] + 1", "[s:1/0]", "[s:rnd(3)] = 2"}) {
        std::vector<TColourSpan> spans;
        EXPECT_NO_THROW(spans = Colours(line)) << line;
        const std::string text = line;
        const TColourSpan span = SpanOf(spans, text, text.substr(0, text.find(']') + 1));
        EXPECT_EQ(static_cast<int>(K::ckSample), static_cast<int>(span.kind)) << line;
    }
    EXPECT_EQ(m_Scratch.RandomState, 1u);
}

} // namespace
