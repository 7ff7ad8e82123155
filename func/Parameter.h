#pragma once
// One typed parameter of a library function: an integer, a double or a text,
// with its 0-based position in a script's argument list.
//
// The kind is fixed by the function that creates the parameter; reading it
// as another kind is a programming error. Texts from a script or the signal
// window are converted by FromText; AsText gives the value for display.
#include <cstdint>
#include <string>

enum TParamType : unsigned char { ptNone = 0, ptInt = 1, ptDbl = 2, ptStr = 3 };

class TParameter {
public:
    TParameter(const std::string& value, int index);
    TParameter(int32_t value, int index);
    TParameter(double value, int index);

    TParamType Type() const { return pt; }
    int Index() const { return m_iIndex; }

    int32_t GetInt() const;
    double GetDbl() const;
    const std::string& GetStr() const;

    void SetInt(int32_t value);
    void SetDbl(double value);
    void SetStr(const std::string& value);

    // ptInt: the C library's atoi rules. ptDbl: the strict locale-aware
    // conversion, else the C library's atof rules ("." as decimal point).
    // ptStr: the text itself.
    void FromText(const std::string& text);
    // ptInt in decimal, ptDbl in the general 15-digit float form, ptStr as
    // it is.
    std::string AsText() const;
    // The value the function gave the parameter when it was made, as
    // AsText writes it, and whether the parameter holds it now.
    std::string DefaultText() const;
    bool IsDefault() const;

private:
    TParamType pt;
    int32_t m_iValue = 0;
    double m_dValue = 0.0;
    std::string m_szValue;
    int m_iIndex;
    int32_t m_iDefault;
    double m_dDefault;
    std::string m_sDefault;
};
