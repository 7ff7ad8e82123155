#pragma once
// Single signal samples inside expressions: "[" name ":" index "]". The name
// is everything between "[" and the first ":" as it stands; the index text
// runs to the next "]" and is evaluated against the variable table as it
// stands, truncated toward zero.
#include "eval/Nodes.h"

#include <cstdint>
#include <string>

class Block;
class TDataManager;
struct TRunState;

struct SampleReference {
    std::string signal;
    int64_t index; // truncated toward zero; checked against the size on use
};

// The two texts of a reference: the signal name and the index expression.
struct SampleReferenceText {
    std::string signal;
    std::string index;
};

SampleReferenceText SplitSampleReference(const std::string& text);
// The index is evaluated against the variables of `state`.
SampleReference ParseSampleReference(TRunState& state, const std::string& text);
// The value of an index expression truncated toward zero; a magnitude of
// 2^63 or more is the platform's invalid operation.
int64_t SampleIndex(double value);
// The block of the referenced signal; throws "The signal '<name>' does not
// exist" when the registry has none of that name.
const Block& ReferencedBlock(const TDataManager& registry, const std::string& signal);
// Throws when `index` is outside the block of `signal`.
void CheckSampleIndex(const Block& block, const std::string& signal, int64_t index);

// Writes one sample of a signal of the state's registry, through
// TDataManager::WriteBlock; throws when the signal does not exist or the
// index is outside the signal.
void SetSample(TRunState& state, const std::string& text, double value);

// A sample reference in an expression's tree: the sample of `signal` at the
// index that the index expression numbered `reference` of its expression
// gives (eval/ExpressionProgram.h numbers them in the order the parser
// reads them).
class TNodeZaq : public TNodeValue {
public:
    TNodeZaq(std::string text, std::string signal, int reference)
        : TNodeValue(std::move(text)), m_szSignal(std::move(signal)), m_iReference(reference) {}
    const std::string& Signal() const { return m_szSignal; }
    int Reference() const { return m_iReference; }

private:
    std::string m_szSignal;
    int m_iReference;
};
