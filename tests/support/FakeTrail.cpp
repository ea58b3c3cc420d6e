/*
 * Keeps the trail on its engine's live list from construction to destruction.
 */
#include "FakeTrail.h"

#include "FakeEngine.h"

FakeTrail::FakeTrail(FakeEngine* engine) : m_engine(engine)
{
    if (m_engine)
        m_engine->AddLiveTrail(this);
}

FakeTrail::~FakeTrail()
{
    if (m_engine)
        m_engine->RemoveLiveTrail(this);
}
