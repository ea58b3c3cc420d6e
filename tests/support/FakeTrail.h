// A trail for the game's tests: keeps its settings and every row it was given; made by
// FakeEngine::CreateTrail, which lists it while it lives. It finishes when the test says so.
#pragma once

#include "interface/ITrail.h"

#include <vector>

class FakeEngine;

class FakeTrail : public Vandrel::ITrail
{
public:
    explicit FakeTrail(FakeEngine* engine = nullptr);
    ~FakeTrail() override;
    FakeTrail(const FakeTrail&) = delete;
    FakeTrail& operator=(const FakeTrail&) = delete;

    float holdTime = 0.0f;
    float fadeTime = 0.0f;
    D3DCOLOR colour = 0;
    BYTE alpha = 0;
    std::vector<std::vector<D3DXVECTOR3>> rows;   // the points of every Update that added some
    int updates = 0;
    float steppedTime = 0.0f;
    bool finished = false;

    void SetHoldTime(float seconds) override { holdTime = seconds; }
    void SetFadeTime(float seconds) override { fadeTime = seconds; }
    void SetColour(D3DCOLOR c) override { colour = c; }
    void SetAlpha(BYTE a) override { alpha = a; }
    void Update(float dt, const D3DXVECTOR3* points, unsigned count) override
    {
        ++updates;
        steppedTime += dt;
        if (points && count)
            rows.emplace_back(points, points + count);
    }
    bool IsFinished() override { return finished; }

private:
    FakeEngine* m_engine;
};
