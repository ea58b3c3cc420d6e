// A particle system for the game's tests: keeps the last parameter block set and the time it was
// stepped by; made by FakeEngine::CreateParticleSystem, which lists it while it lives.
#pragma once

#include "interface/IParticleSystem.h"

class FakeEngine;

// The setters for single values write into the same block that SetParams replaces whole, so the
// getters show whichever came last.
class FakeParticleSystem : public Vandrel::IParticleSystem
{
public:
    // Without an engine the system stands alone and is listed nowhere.
    explicit FakeParticleSystem(FakeEngine* engine = nullptr);
    ~FakeParticleSystem() override;
    // A copy would never be listed, yet its destructor would still ask the engine to remove it.
    FakeParticleSystem(const FakeParticleSystem&) = delete;
    FakeParticleSystem& operator=(const FakeParticleSystem&) = delete;

    // The block of the last SetParams (all zero before), how often it was set, and the steps.
    Vandrel::ParticleParams params{};
    // Counts whole blocks only; the setters for single values leave it alone.
    int paramsSet = 0;
    int updates = 0;
    float steppedTime = 0.0f;
    // Set by the test; Update doesn't touch it, however much time passes.
    bool finished = false;

    void SetMaxParticles(unsigned count) override { params.maxParticles = count; }
    unsigned GetMaxParticles() override { return params.maxParticles; }
    void SetEmitCount(unsigned count) override { params.emitCount = count; }
    unsigned GetEmitCount() override { return params.emitCount; }
    void SetEmitInterval(float seconds) override { params.interval = seconds; }
    float GetEmitInterval() override { return params.interval; }
    void SetLifetime(float seconds) override { params.lifetime = seconds; }
    float GetLifetime() override { return params.lifetime; }
    void SetPointSize(float size) override { params.pointSize = size; }
    float GetPointSize() override { return params.pointSize; }
    // Kept outside the block, so SetParams doesn't reset it.
    void SetMaxPointSize(float size) override { m_maxPointSize = size; }
    float GetMaxPointSize() override { return m_maxPointSize; }
    void SetColour(const D3DXCOLOR& colour) override { params.colour = colour; }
    D3DXCOLOR GetColour() override { return params.colour; }
    void SetPosition(const D3DXVECTOR3& position) override { params.position = position; }
    D3DXVECTOR3 GetPosition() override { return params.position; }
    void SetVelocity(const D3DXVECTOR3& velocity) override { params.velocity = velocity; }
    D3DXVECTOR3 GetVelocity() override { return params.velocity; }
    void SetAcceleration(const D3DXVECTOR3& acceleration) override { params.acceleration = acceleration; }
    D3DXVECTOR3 GetAcceleration() override { return params.acceleration; }
    void SetWind(const D3DXVECTOR3& wind) override { params.wind = wind; }
    D3DXVECTOR3 GetWind() override { return params.wind; }
    void SetUseWind(bool on) override { params.windFlag = on; }
    // The flag is a number in the block, so any nonzero value given through SetParams reads as
    // true.
    bool GetUseWind() override { return params.windFlag != 0; }
    void SetSpread(float spread) override { params.spread = spread; }
    float GetSpread() override { return params.spread; }
    bool IsFinished() override { return finished; }
    void SetParams(const Vandrel::ParticleParams& block) override
    {
        params = block;
        ++paramsSet;
    }
    // Moves no particles, only tallies: two calls with 0.01 leave updates at 2 and steppedTime at
    // about 0.02. The 0 returned is S_OK.
    HRESULT Update(float dt) override
    {
        ++updates;
        steppedTime += dt;
        return 0;
    }

private:
    // Not owned; when set, it must outlive this object, whose destructor calls it.
    FakeEngine* m_engine;
    float m_maxPointSize = 0.0f;
};
