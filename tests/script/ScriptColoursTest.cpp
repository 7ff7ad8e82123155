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
    std::vector<TColourSpan> Colours(const std::string& line, const std::string& before = {}) {
        return ScriptLineColours(
            line,
            [this](const std::string& name) { return FuncManager.FindFunction(name) != nullptr; },
            m_Scratch, before);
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
    return {begin, -1, K::ckComment, {}};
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
        {"[s:2+]", {{"[s:2+]", K::ckError}}},
        {"x = 2+", {{"+", K::ckError}}},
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
        // An error's reason is the runner's message, where the runner
        // gives one of its own for that place.
        for (const TColourSpan& span : spans) {
            if (span.kind == K::ckError) {
                EXPECT_FALSE(span.reason.empty()) << line;
            }
        }
    }
}

// The tooltip of a red mark: the message the runner gives.
TEST_F(ScriptColoursTest, ErrorsCarryTheRunnersMessage) {
    Make("s", {0, 0, 0, 0});
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"[s:2+]", "Missing operand of '+'"},
        {"a=1; )", "Internal brackets stack underflow"},
        {"!fft(s)", "Unknown signal function 'fft'."},
        {"q = zz(1)", "Unknown function zz"},
        {"x_y = 1", "Invalid variable name 'x_y'"},
    };
    for (const auto& c : cases) {
        std::string reason;
        for (const TColourSpan& span : Colours(c.line))
            if (span.kind == K::ckError)
                reason = span.reason;
        EXPECT_EQ(reason, c.reason) << c.line;
        // (A bracket error comes without a line break.)
        EXPECT_EQ(Run(c.line).output.rfind(c.reason, 0), 0u) << c.line;
    }
}

// A statement continued over lines inside brackets: each line coloured with
// the earlier lines of its statement, as the runner reads it.
TEST_F(ScriptColoursTest, AStatementContinuedInsideBrackets) {
    Make("s", {0, 0, 0, 0});
    const std::string lines[] = {"!Formula(s; 2;", "  0;", "  3) # done", "x = (1 +", "zz(1))"};
    std::string before;
    std::vector<std::vector<TColourSpan>> colours;
    int depth = 0;
    for (const std::string& line : lines) {
        colours.push_back(Colours(line, depth > 0 ? before : std::string()));
        before = depth > 0 ? before + line + "\n" : line + "\n";
        depth = BracketDepthAfter(line, depth);
    }
    EXPECT_EQ(depth, 0);
    const auto kindOf = [&](int line, const std::string& text) {
        return static_cast<int>(
            SpanOf(colours[static_cast<size_t>(line)], lines[static_cast<size_t>(line)], text)
                .kind);
    };
    EXPECT_EQ(kindOf(1, "0"), static_cast<int>(K::ckNumber));
    EXPECT_EQ(kindOf(2, "3"), static_cast<int>(K::ckNumber));
    for (const TColourSpan& span : colours[2])
        EXPECT_NE(static_cast<int>(span.kind), static_cast<int>(K::ckError));
    EXPECT_TRUE(Run(lines[0] + "\n" + lines[1] + "\n" + lines[2]).ok);
    EXPECT_EQ(kindOf(4, "zz(1))"), static_cast<int>(K::ckError));
    // The depth counts what the splitter counts.
    EXPECT_EQ(BracketDepthAfter("a(b[c", 1), 3);
    EXPECT_EQ(BracketDepthAfter("))) (", 1), 1);
    EXPECT_EQ(BracketDepthAfter("( # (", 0), 1);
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
