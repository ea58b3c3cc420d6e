/*
 * Lists the particle system with its engine, if it has one, while it lives.
 */
#include "FakeParticleSystem.h"

#include "FakeEngine.h"

FakeParticleSystem::FakeParticleSystem(FakeEngine* engine) : m_engine(engine)
{
    if (m_engine)
        m_engine->AddLiveParticleSystem(this);
}

FakeParticleSystem::~FakeParticleSystem()
{
    if (m_engine)
        m_engine->RemoveLiveParticleSystem(this);
}
