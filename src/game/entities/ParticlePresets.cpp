/*
 * Builds particle parameter blocks by value, in two layers: a blank block with neutral settings,
 * then the numbers of one preset written over it. A caller may change the returned block freely,
 * since nothing is shared between calls.
 */
#include "entities/ParticlePresets.h"

Vandrel::ParticleParams BlankParticleParams(String texture)
{
    // The braces zero every field first, so only the values that differ from zero are set below.
    Vandrel::ParticleParams p{};
    p.windFlag = TRUE;
    p.loopFlag = FALSE;
    p.fadeFlag = TRUE;
    p.colour = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    p.texture = texture;
    p.bounds.radius = -1.0f;
    return p;
}

Vandrel::ParticleParams MakeParticleParams(int preset, String texture)
{
    static_assert(Vandrel::ParticleParams::MODE_RING == 4 && Vandrel::ParticleParams::MODE_SPIRAL == 5,
                  "presets 4 and 5 are the ring and spiral modes");
    Vandrel::ParticleParams p = BlankParticleParams(texture);
    // The preset number doubles as the mode, so renumbering the cases would also change the mode
    // the block asks for. An unknown preset such as 9 still gets mode 9.
    p.mode = preset;
    auto counts = [&p](unsigned maxParticles, unsigned emitCount, float interval, float lifetime, float pointSize,
                       float spread) {
        p.maxParticles = maxParticles;
        p.emitCount = emitCount;
        p.interval = interval;
        p.lifetime = lifetime;
        p.pointSize = pointSize;
        p.spread = spread;
    };
    switch (preset)
    {
    case 0:
        counts(100, 100, 0.05f, 0.5f, 1.0f, 10.0f);
        p.position = D3DXVECTOR3(0, 5, 0);
        break;
    case 1:
        counts(500, 5, 0.05f, 4.0f, 0.5f, 1.5f);
        p.velocity = D3DXVECTOR3(0, 5, 0);
        // This wind goes with the wind flag left on by the blank block; presets 2, 4 and 5 turn
        // that flag off.
        p.wind = D3DXVECTOR3(2, 0, 0);
        break;
    case 2:
        counts(2048, 10, 0.05f, 5.0f, 0.5f, 2.0f);
        p.windFlag = 0;
        break;
    case 3:
        counts(100, 10, 0.05f, 10.0f, 0.5f, 1.5f);
        p.velocity = D3DXVECTOR3(0, 0, 15);
        p.acceleration = D3DXVECTOR3(0, 0, -9.8f);
        break;
    case 4:   // the ring mode
        counts(2048, 10, 0.05f, 5.0f, 0.5f, 2.0f);
        p.axis = D3DXVECTOR3(0, 0, 1);
        p.windFlag = 0;
        break;
    case 5:   // the spiral mode
        counts(2048, 5, 0.005f, 50.0f, 1.0f, 500.0f);
        p.radius1 = 10.0f;
        p.radius2 = 50.0f;
        p.spiralFactor = 75.0f;
        p.axis = D3DXVECTOR3(0, 0, 1);
        p.windFlag = 0;
        break;
    default:
        break;
    }
    return p;
}
