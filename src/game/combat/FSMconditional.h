// A condition on a state-machine transition: holds a value and returns it.
#pragma once

class FSMconditional
{
public:
    FSMconditional() : m_value(true) {}
    virtual ~FSMconditional() = default;

    virtual bool Evaluate() { return m_value; }

protected:
    bool m_value;
};
