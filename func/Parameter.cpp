/*
 * Keeps a value slot for each kind beside a tag that tells which slot counts. Getters assert the
 * tag, setters write a slot and set the tag, and the text functions choose their conversion by it.
 */
#include "func/Parameter.h"

#include "platform/Assert.h"
#include "platform/Numbers.h"

TParameter::TParameter(const std::string& value, int index)
    : pt(ptStr), m_szValue(value), m_iIndex(index), m_iDefault(m_iValue), m_dDefault(m_dValue),
      m_sDefault(m_szValue) {}

TParameter::TParameter(int32_t value, int index)
    : pt(ptInt), m_iValue(value), m_iIndex(index), m_iDefault(m_iValue), m_dDefault(m_dValue),
      m_sDefault(m_szValue) {}

TParameter::TParameter(double value, int index)
    : pt(ptDbl), m_dValue(value), m_iIndex(index), m_iDefault(m_iValue), m_dDefault(m_dValue),
      m_sDefault(m_szValue) {}

int32_t TParameter::GetInt() const {
    TONDRA_ASSERT(pt == ptInt);
    return m_iValue;
}

double TParameter::GetDbl() const {
    TONDRA_ASSERT(pt == ptDbl);
    return m_dValue;
}

const std::string& TParameter::GetStr() const {
    TONDRA_ASSERT(pt == ptStr);
    return m_szValue;
}

void TParameter::SetInt(int32_t value) {
    // Setters don't check the kind but change it: after SetInt on a ptDbl parameter, GetDbl would
    // assert.
    m_iValue = value;
    pt = ptInt;
}

void TParameter::SetDbl(double value) {
    m_dValue = value;
    pt = ptDbl;
}

void TParameter::SetStr(const std::string& value) {
    m_szValue = value;
    pt = ptStr;
}

void TParameter::FromText(const std::string& text) {
    // The current kind picks the conversion, so a text can't change it.
    switch (pt) {
    case ptInt:
        SetInt(CAtoi(text));
        break;
    case ptDbl: {
        double value = 0.0;
        SetDbl(TextToFloat(text, value) ? value : CAtof(text));
        break;
    }
    case ptStr:
        SetStr(text);
        break;
    case ptNone:
        break;
    }
}

std::string TParameter::AsText() const {
    switch (pt) {
    case ptInt:
        return std::to_string(m_iValue);
    case ptDbl:
        return FloatToStr(m_dValue);
    case ptStr:
        return m_szValue;
    case ptNone:
        return "Not a valid parameter";
    }
    // Reached only if the tag holds none of the enum's values.
    return "Internal Error";
}

std::string TParameter::DefaultText() const {
    // Working on a copy leaves the current value alone and formats the default exactly as AsText
    // would.
    TParameter initial = *this;
    initial.m_iValue = m_iDefault;
    initial.m_dValue = m_dDefault;
    initial.m_szValue = m_sDefault;
    return initial.AsText();
}

bool TParameter::IsDefault() const {
    switch (pt) {
    case ptInt:
        return m_iValue == m_iDefault;
    case ptDbl:
        return m_dValue == m_dDefault;
    case ptStr:
        return m_szValue == m_sDefault;
    case ptNone:
        return true;
    }
    return true;
}
