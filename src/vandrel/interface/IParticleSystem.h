// A point-sprite particle emitter as the game sees it: one parameter block describes the effect,
// the game steps it and deletes it when done.
#pragma once

#include "platform/String.h"
#include "platform/d3dx9math.h"
#include "platform/win32_types.h"

namespace Vandrel
{
    struct ParticleBounds
    {
        D3DXVECTOR3 centre;
        float radius;   // -1.0: a sphere of 72 units around the emitter, fixed when the block is set
    };

    struct ParticleParams
    {
        enum Mode
        {
            MODE_RING = 4,     // radial velocities around the axis
            MODE_SPIRAL = 5,   // two arms turning about the axis
        };                     // any other mode: random directions

        int mode;
        unsigned maxParticles;   // most alive (looping) or emitted in all (not looping)
        unsigned emitCount;
        float interval;
        float lifetime;
        float pointSize;
        float spread;   // speed of the pattern; 0 switches it off
        float radius1;
        float radius2;
        float spiralFactor;
        BOOL windFlag;
        BOOL loopFlag;
        BOOL fadeFlag;
        D3DXCOLOR colour;
        D3DXVECTOR3 position;
        D3DXVECTOR3 velocity;
        D3DXVECTOR3 acceleration;
        D3DXVECTOR3 wind;
        D3DXVECTOR3 axis;
        String texture;
        ParticleBounds bounds;
    };

    struct IParticleSystem
    {
        virtual void SetMaxParticles(unsigned count) = 0;
        virtual unsigned GetMaxParticles() = 0;
        virtual void SetEmitCount(unsigned count) = 0;
        virtual unsigned GetEmitCount() = 0;
        virtual void SetEmitInterval(float seconds) = 0;
        virtual float GetEmitInterval() = 0;
        virtual void SetLifetime(float seconds) = 0;
        virtual float GetLifetime() = 0;
        virtual void SetPointSize(float size) = 0;
        virtual float GetPointSize() = 0;
        virtual void SetMaxPointSize(float size) = 0;
        virtual float GetMaxPointSize() = 0;
        virtual void SetColour(const D3DXCOLOR& colour) = 0;
        virtual D3DXCOLOR GetColour() = 0;
        virtual void SetPosition(const D3DXVECTOR3& position) = 0;
        virtual D3DXVECTOR3 GetPosition() = 0;
        virtual void SetVelocity(const D3DXVECTOR3& velocity) = 0;
        virtual D3DXVECTOR3 GetVelocity() = 0;
        virtual void SetAcceleration(const D3DXVECTOR3& acceleration) = 0;
        virtual D3DXVECTOR3 GetAcceleration() = 0;
        virtual void SetWind(const D3DXVECTOR3& wind) = 0;
        virtual D3DXVECTOR3 GetWind() = 0;
        virtual void SetUseWind(bool on) = 0;
        virtual bool GetUseWind() = 0;
        virtual void SetSpread(float spread) = 0;
        virtual float GetSpread() = 0;
        virtual bool IsFinished() = 0;
        virtual void SetParams(const ParticleParams& params) = 0;
        virtual HRESULT Update(float dt) = 0;
        virtual ~IParticleSystem() = default;
    };
}
