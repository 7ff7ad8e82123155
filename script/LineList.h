#pragma once
// A plain variables list: a vector of lines (tondra-run and the tests).
#include "script/ScriptRunner.h"

#include <string>
#include <vector>

class TLineList : public ILineList {
public:
    std::string Text() const override;
    void SetText(const std::string& text) override;

    std::vector<std::string>& Lines() { return m_Lines; }
    const std::vector<std::string>& Lines() const { return m_Lines; }

private:
    std::vector<std::string> m_Lines;
};
