// The function registry, the parameters and the framework helpers as a
// caller sees them.
#include "FuncTestUtil.h"

#include "platform/Errors.h"
#include "tests/support/RecordingUserInterface.h"

namespace {

// Checks the function registry, its parameters and their text handling by three routes: a fresh
// TSession read directly, setters called on a function object, and whole scripts given to Run. The
// table kCatalogue is compared with a live registry twice, once as a joined list of names and once
// entry by entry. Later tests rely on a function object keeping its parameter values after a call:
// they run a script, then read back what the call stored. The decimal separator and the user
// interface are set through free functions, so the tests that change them set '.' and a null
// interface again before they end.
struct ExpectedParam {
    const char* name;
    TParamType kind;
    const char* text; // AsText of the default
};

// The place of an element in params is part of the expectation: it must equal the Index() of the
// parameter with that name.
struct CatalogueEntry {
    const char* name;
    const char* description;
    std::vector<ExpectedParam> params; // by position
};

// The order of entries counts, because the test expects GetFunctionNames to give exactly the
// reverse of it. Names, descriptions and default texts are compared character by character, so a
// wording changed in a function has to change here too. Defaults are not uniform: Copy, Histogram
// and Welch write to data_2 and read data_1, while Add does the opposite.
const std::vector<CatalogueEntry> kCatalogue = {
    {"FFT", "Computes Fast Fourie Transform on target signal", {{"target", ptStr, "data_1"}}},
    {"TFF", "Computes Inverse Fourie Transform on target signal", {{"target", ptStr, "data_1"}}},
    {"Add",
     "Adds up source signal to target signal",
     {{"target", ptStr, "data_1"}, {"source", ptStr, "data_2"}}},
    {"Subtract",
     "Subtracts source signal from target signal",
     {{"target", ptStr, "data_1"}, {"source", ptStr, "data_2"}}},
    {"Multiply",
     "Multiplies target signal by source signal",
     {{"target", ptStr, "data_1"}, {"source", ptStr, "data_2"}}},
    {"Divide",
     "Divides target signal by source signal",
     {{"target", ptStr, "data_1"}, {"source", ptStr, "data_2"}}},
    {"AddVal",
     "Adds value to target signal samples",
     {{"target", ptStr, "data_1"}, {"value", ptDbl, "0"}}},
    {"MultiplyVal",
     "Multiplies target signal samples by value",
     {{"target", ptStr, "data_1"}, {"value", ptDbl, "0"}}},
    {"Sqrt", "", {{"target", ptStr, "data_1"}}},
    {"Link", "", {{"target", ptStr, "data_1"}}},
    {"Power10", "", {{"target", ptStr, "data_1"}}},
    {"Log10", "", {{"target", ptStr, "data_1"}}},
    {"Biggest",
     "Replaces target samples by bigger values of source signal",
     {{"target", ptStr, "data_1"}, {"source", ptStr, "data_2"}}},
    {"Hermith",
     "Fills zero values using Hermith polynome",
     {{"target", ptStr, "data_1"}, {"closed", ptInt, "0"}}},
    {"Fill",
     "Fills signal or a part of it with the value specified",
     {{"target", ptStr, "data_1"},
      {"value", ptDbl, "0"},
      {"first", ptInt, "0"},
      {"last", ptInt, "-1"}}},
    {"Copy",
     "Copies a part of source into target",
     {{"target", ptStr, "data_2"},
      {"source", ptStr, "data_1"},
      {"first", ptInt, "0"},
      {"last", ptInt, "-1"},
      {"dest", ptInt, "0"}}},
    {"Center", "Eliminates DC signal component", {{"target", ptStr, "data_1"}}},
    {"Histogram",
     "Builds histogram of source samples",
     {{"target", ptStr, "data_2"},
      {"source", ptStr, "data_1"},
      {"first", ptInt, "0"},
      {"last", ptInt, "-1"},
      {"min", ptDbl, "0"},
      {"max", ptDbl, "0"}}},
    {"Limit",
     "Limits signal",
     {{"target", ptStr, "data_1"}, {"min", ptDbl, "-1"}, {"max", ptDbl, "1"}}},
    {"Abs", "Changes sign of negative values", {{"target", ptStr, "data_1"}}},
    {"Integral",
     "Fills signal with it's running sum, i.e. integral",
     {{"target", ptStr, "data_1"}}},
    {"Derivate",
     "Fills signal with it's running difference, i.e. derivative",
     {{"target", ptStr, "data_1"}}},
    {"Hamming",
     "Applies Hamming window to signal in spectral domain",
     {{"target", ptStr, "data_1"}}},
    {"SXX",
     "Computes power spectrum density, i.e. module of complex spectrum",
     {{"target", ptStr, "data_1"}}},
    {"SpDens",
     "Computes power spectrum density of signal in time domain",
     {{"target", ptStr, "data_1"}, {"hamming", ptInt, "0"}, {"db", ptInt, "0"}}},
    {"ModPhase",
     "Decomposes complex spectrum into magnitude and phase",
     {{"source", ptStr, "data_1"}, {"module", ptStr, "data_2"}, {"phase", ptStr, "data_3"}}},
    {"DeModPhase",
     "Composes complex spectrum of magnitude and phase",
     {{"target", ptStr, "data_1"}, {"module", ptStr, "data_2"}, {"phase", ptStr, "data_3"}}},
    {"Convolution",
     "Computes convolution",
     {{"source", ptStr, "data_1"}, {"target", ptStr, "data_2"}}},
    {"Formula",
     "Sets target samples first..last to the value of an expression",
     {{"target", ptStr, "data_1"},
      {"expression", ptStr, "0"},
      {"first", ptInt, "0"},
      {"last", ptInt, "-1"}}},
    {"LowPass",
     "Butterworth low-pass filter below cutoff",
     {{"target", ptStr, "data_1"},
      {"cutoff", ptDbl, "1000"},
      {"order", ptInt, "4"},
      {"zerophase", ptInt, "0"}}},
    {"HighPass",
     "Butterworth high-pass filter above cutoff",
     {{"target", ptStr, "data_1"},
      {"cutoff", ptDbl, "100"},
      {"order", ptInt, "4"},
      {"zerophase", ptInt, "0"}}},
    {"BandPass",
     "Butterworth band-pass filter from low to high",
     {{"target", ptStr, "data_1"},
      {"low", ptDbl, "300"},
      {"high", ptDbl, "3400"},
      {"order", ptInt, "4"},
      {"zerophase", ptInt, "0"}}},
    {"BandStop",
     "Butterworth band-stop filter from low to high",
     {{"target", ptStr, "data_1"},
      {"low", ptDbl, "45"},
      {"high", ptDbl, "55"},
      {"order", ptInt, "4"},
      {"zerophase", ptInt, "0"}}},
    {"Welch",
     "Averaged power spectral density of source into target",
     {{"target", ptStr, "data_2"}, {"source", ptStr, "data_1"}, {"segment", ptInt, "256"}}},
    {"Resample",
     "Changes the sampling rate of target, band-limited",
     {{"target", ptStr, "data_1"}, {"rate", ptDbl, "44100"}}},
};

// A fresh registry holds every function with its default parameters.
TEST(FuncCatalogue, EveryFunctionHasItsNameDescriptionAndDefaultParameters) {
    // The session is new, so no earlier call can have replaced a default value.
    TSession session;
    const TFuncManager& manager = session.FuncManager;
    std::string names;
    // Walking backwards makes the expected list start with Resample and end with FFT. Every name,
    // the last included, is followed by a newline.
    for (auto it = kCatalogue.rbegin(); it != kCatalogue.rend(); ++it)
        names += std::string(it->name) + "\n";
    EXPECT_EQ(manager.GetFunctionNames(), names);

    for (const CatalogueEntry& entry : kCatalogue) {
        const TFuncBase* f = manager.FindFunction(entry.name);
        // An ASSERT, because the lines below dereference f; an EXPECT would go on with a null
        // pointer.
        ASSERT_NE(f, nullptr) << entry.name;
        EXPECT_EQ(f->GetName(), entry.name);
        EXPECT_EQ(f->GetDescription(), entry.description) << entry.name;
        EXPECT_EQ(f->GetMessage(), "") << entry.name;
        // Together with the lookups by name below, the equal count rules out a parameter that the
        // table does not list.
        ASSERT_EQ(f->GetParamCount(), static_cast<int>(entry.params.size())) << entry.name;
        for (std::size_t k = 0; k < entry.params.size(); ++k) {
            const ExpectedParam& expected = entry.params[k];
            const TParameter* p = f->GetParam(expected.name);
            ASSERT_NE(p, nullptr) << entry.name << " " << expected.name;
            // Index() is the argument's position in a script call, counted from 0: for Copy,
            // target is 0 and dest is 4.
            EXPECT_EQ(p->Index(), static_cast<int>(k)) << entry.name << " " << expected.name;
            EXPECT_EQ(p->Type(), expected.kind) << entry.name << " " << expected.name;
            EXPECT_EQ(p->AsText(), expected.text) << entry.name << " " << expected.name;
        }
    }
}

// Lookup neither folds case nor trims blanks, and an empty name finds nothing.
TEST(FuncCatalogue, LookupIsExactAndParametersListInNameOrder) {
    TSession session;
    const TFuncManager& manager = session.FuncManager;
    EXPECT_NE(manager.FindFunction("FFT"), nullptr);
    EXPECT_EQ(manager.FindFunction("fft"), nullptr);
    EXPECT_EQ(manager.FindFunction(" FFT"), nullptr);
    EXPECT_EQ(manager.FindFunction(""), nullptr);

    std::vector<std::string> rows;
    // Params() runs in name order, which is not the order of the call: Copy's target has index 0
    // but comes last here. Code that needs call order has to go by Index().
    for (const auto& [name, param] : manager.FindFunction("Copy")->Params())
        rows.push_back(name);
    EXPECT_EQ(rows, (std::vector<std::string>{"dest", "first", "last", "source", "target"}));
}

TEST(FuncParameter, TextConversionsFollowTheirKind) {
    SetDecimalSeparator('.');
    struct Case {
        TParamType kind;
        const char* text;
        const char* shown;
    };
    // Numbers are read from the front of the text and the rest is ignored, so "12abc" gives 12 and
    // "1/4" gives 1, not 0.25. Text without a leading number gives 0 instead of an error. Strings
    // keep their blanks.
    const Case cases[] = {
        {ptInt, "12abc", "12"},    {ptInt, "abc", "0"},       {ptInt, "  -7", "-7"},
        {ptDbl, "1/4", "1"},       {ptDbl, "2.5", "2.5"},     {ptDbl, "x", "0"},
        {ptDbl, "1e300", "1E300"}, {ptStr, " a b ", " a b "}, {ptStr, "", ""},
    };
    for (const Case& c : cases) {
        // Each parameter starts with a value other than 0 or the empty text, so a shown "0" or ""
        // proves that FromText replaced it. The type of the first constructor argument decides the
        // kind.
        TParameter p = c.kind == ptInt   ? TParameter(int32_t{5}, 0)
                       : c.kind == ptDbl ? TParameter(5.0, 0)
                                         : TParameter(std::string("old"), 0);
        p.FromText(c.text);
        EXPECT_EQ(p.Type(), c.kind) << c.text;
        EXPECT_EQ(p.AsText(), c.shown) << c.text;
    }
    // With a comma as separator, both "0,5" and "0.25" must still be read in full.
    SetDecimalSeparator(',');
    TParameter p(0.0, 0);
    p.FromText("0,5");
    EXPECT_EQ(p.GetDbl(), 0.5);
    p.FromText("0.25"); // the C rule as fallback
    EXPECT_EQ(p.GetDbl(), 0.25);
    // The separator is not held by the parameter, so a comma left here would reach later tests in
    // the same process.
    SetDecimalSeparator('.');
}

// SetParamAt returns the name of the parameter it set. A ptDbl text is evaluated as an expression,
// while ptInt and ptStr texts are not.
TEST_F(FuncTest, SetParamAtEvaluatesExpressionsAndRefusesUnknownPositions) {
    TFuncBase* f = FuncManager.FindFunction("Fill");
    // Defines the script variable that the next expression reads: (1+2)/4*3 is 2.25.
    Run("n=3");
    EXPECT_EQ(f->SetParamAt(1, "(1+2)/4*n"), "value");
    EXPECT_EQ(f->GetParam("value")->GetDbl(), 2.25);
    EXPECT_EQ(f->SetParamAt(2, "7.9"), "first"); // ptInt: the atoi rule, no expression
    EXPECT_EQ(f->GetParam("first")->GetInt(), 7);
    EXPECT_EQ(f->SetParamAt(0, " s "), "target");
    EXPECT_EQ(f->GetParam("target")->GetStr(), " s ");
    try {
        // An empty text for a ptDbl is an error here, unlike in FromText, where unreadable text
        // becomes 0.
        f->SetParamAt(1, "");
        FAIL();
    } catch (const MessageError& e) {
        EXPECT_STREQ(e.what(), "Not an expression");
    }
    try {
        // Sqrt has one parameter, at position 0. The argument counts from 0 but the message counts
        // from 1, so position 1 is reported as parameter 2.
        FuncManager.FindFunction("Sqrt")->SetParamAt(1, "x");
        FAIL();
    } catch (const MessageError& e) {
        EXPECT_STREQ(e.what(), "Can't assign x to parameter 2, function Sqrt");
    }
}

TEST_F(FuncTest, SetParamByNameUsesTheTextConversionAndReportsUnknownNames) {
    TRecordingUserInterface ui;
    SetUserInterface(&ui);
    TFuncBase* f = FuncManager.FindFunction("AddVal");
    // By name, "1/4" goes through the plain text conversion and stops at the slash, giving 1;
    // SetParamAt would evaluate such a text.
    f->SetParam("value", "1/4");
    EXPECT_EQ(f->GetParam("value")->GetDbl(), 1.0);
    f->SetParam("nosuch", "1");
    // ui is a local object, so the pointer to it must be withdrawn before the test returns.
    SetUserInterface(nullptr);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Can not assign nosuch value 1"}));
    // The unknown name was reported and did not add a third parameter.
    EXPECT_EQ(f->GetParamCount(), 2);
}

TEST_F(FuncTest, ParameterValuesPersistBetweenCalls) {
    Make("x", {0, 0});
    Make("y", {0, 0, 0});
    // The second call passes only its target, so value 5 and the range 0 to -1 come from the
    // first. Because last is kept as -1 and not as x's last index 1, all three samples of y are
    // filled.
    EXPECT_TRUE(Run("!Fill(x; 5; 0; -1)\n!Fill(y)").ok);
    EXPECT_EQ(Samples("y"), (std::vector<double>{5, 5, 5}));
    EXPECT_EQ(Param("Fill", "value").AsText(), "5");
}

// GetRange normalises against the target's size and stores the result back.
TEST_F(FuncTest, RangesAreNormalisedAndStoredBack) {
    Make("s", std::vector<double>(100, 0.0));
    struct Case {
        int first, last, wantFirst, wantLast;
    };
    // A first beyond the end falls back to 0, not to the last index, so 200 to 300 becomes 0 to 99
    // and 150 to 0 becomes 0 to 0. A last beyond the end becomes 99, and reversed bounds are
    // swapped. A last of -1 is stored unchanged, so it still means the end for a later target of
    // another size.
    const Case cases[] = {{10, 5, 5, 10}, {-3, 8, 0, 8},   {200, 300, 0, 99},
                          {7, -1, 7, -1}, {-4, -1, 0, -1}, {150, 0, 0, 0}};
    for (const Case& c : cases) {
        const std::string script =
            "!Fill(s; 0; " + std::to_string(c.first) + "; " + std::to_string(c.last) + ")";
        EXPECT_TRUE(Run(script).ok) << script;
        EXPECT_EQ(Param("Fill", "first").GetInt(), c.wantFirst) << script;
        EXPECT_EQ(Param("Fill", "last").GetInt(), c.wantLast) << script;
    }
}

TEST_F(FuncTest, MissingSignalsAreNamed) {
    Make("t", {1});
    // Both signals are missing here, and the message names the source, not the target.
    EXPECT_EQ(Run("!Add(nosuch; other)").output, "Signal not found: other\r\n");
    EXPECT_EQ(Run("!Add(t; other)").output, "Signal not found: other\r\n");
    // Signal names are case-sensitive: t exists, T does not.
    EXPECT_EQ(Run("!Sqrt(T)").output, "Signal not found: T\r\n");
    // The function keeps its message without the line end that the script output adds.
    EXPECT_EQ(FuncManager.FindFunction("Sqrt")->GetMessage(), "Signal not found: T");
}

TEST_F(FuncTest, PowerOfTwoCheckNamesTheSize) {
    // Size 0 is refused like any other size that is not a power of two.
    for (int n : {0, 3, 1000}) {
        Make("s", std::vector<double>(static_cast<std::size_t>(n), 1.0));
        EXPECT_EQ(Run("!TFF(s)").output, "Signal size is not 2^M " + std::to_string(n) + "\r\n");
    }
    // Size 1 counts as a power of two, 2^0.
    for (int n : {1, 2, 1024}) {
        Make("s", std::vector<double>(static_cast<std::size_t>(n), 1.0));
        EXPECT_TRUE(Run("!TFF(s)").ok) << n;
    }
}

TEST_F(FuncTest, OutputsAreCreatedUnderTheirNameOrAFreshOne) {
    Make("src", std::vector<double>(8, 1.0));
    // Occupies the first generated name, so the empty argument below has to end up as module_2.
    Make("module_1", {1});
    EXPECT_TRUE(Run("!ModPhase(src; ; ph)").ok);
    // The generated name is written back into the parameter, which is how a caller learns it.
    EXPECT_EQ(Param("ModPhase", "module").GetStr(), "module_2");
    ASSERT_NE(DataManager.FindBlock("module_2"), nullptr);
    // Half of the 8 source samples: a spectrum holds two numbers for each magnitude.
    EXPECT_EQ(DataManager.FindBlock("module_2")->GetSize(), 4);
    EXPECT_EQ(DataManager.FindBlock("module_2")->Unit(), "Hz");
    EXPECT_EQ(DataManager.FindBlock("module_2")->Interval(), 1.0);
    // Of the two outputs, the phase is the one left as the current signal.
    EXPECT_EQ(DataManager.GetCurrent(), "ph");
}

} // namespace
