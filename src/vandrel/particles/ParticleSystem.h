// A point-sprite particle emitter: particles move on the processor, are recycled through the
// system's free list and are drawn through a ring of dynamic vertices in batches.
#pragma once

#include "graphics/AutoList.h"
#include "graphics/ComRef.h"
#include "graphics/Graphics.h"
#include "interface/IParticleSystem.h"
#include "particles/ParticlePool.h"
#include "world/BspLink.h"

#include "platform/d3d9.h"

namespace Vandrel
{
    class Texture;

    class ParticleSystem : public IParticleSystem, public AutoList<ParticleSystem>, public Graphics::Observer, public BspLink
    {
    public:
        // The live systems list (observers have a list of their own).
        using AutoList<ParticleSystem>::Begin;
        using AutoList<ParticleSystem>::End;

        ParticleSystem();
        ~ParticleSystem() override;
        ParticleSystem(const ParticleSystem&) = delete;
        ParticleSystem& operator=(const ParticleSystem&) = delete;

        void SetMaxParticles(unsigned count) override { m_params.maxParticles = count; }
        unsigned GetMaxParticles() override { return m_params.maxParticles; }
        void SetEmitCount(unsigned count) override { m_params.emitCount = count; }
        unsigned GetEmitCount() override { return m_params.emitCount; }
        void SetEmitInterval(float seconds) override { m_params.interval = seconds; }
        float GetEmitInterval() override { return m_params.interval; }
        void SetLifetime(float seconds) override { m_params.lifetime = seconds; }
        float GetLifetime() override { return m_params.lifetime; }
        // The point size changes only with SetParams.
        void SetPointSize(float) override {}
        float GetPointSize() override { return m_params.pointSize; }
        void SetMaxPointSize(float size) override { m_maxPointSize = size; }
        float GetMaxPointSize() override { return m_maxPointSize; }
        void SetColour(const D3DXCOLOR& colour) override { m_params.colour = colour; }
        D3DXCOLOR GetColour() override { return m_params.colour; }
        void SetPosition(const D3DXVECTOR3& position) override { m_params.position = position; }
        D3DXVECTOR3 GetPosition() override { return m_params.position; }
        void SetVelocity(const D3DXVECTOR3& velocity) override { m_params.velocity = velocity; }
        D3DXVECTOR3 GetVelocity() override { return m_params.velocity; }
        void SetAcceleration(const D3DXVECTOR3& acceleration) override { m_params.acceleration = acceleration; }
        D3DXVECTOR3 GetAcceleration() override { return m_params.acceleration; }
        void SetWind(const D3DXVECTOR3& wind) override { m_params.wind = wind; }
        D3DXVECTOR3 GetWind() override { return m_params.wind; }
        void SetUseWind(bool on) override { m_params.windFlag = on; }
        bool GetUseWind() override { return m_params.windFlag != 0; }
        void SetSpread(float spread) override { m_params.spread = spread; }
        float GetSpread() override { return m_params.spread; }
        bool IsFinished() override { return m_finished; }
        void SetParams(const ParticleParams& params) override;
        HRESULT Update(float dt) override;

        // Engine side: drawing, culling and linking by the sphere around the emitter.
        HRESULT Render(IDirect3DDevice9* device);
        float GetRadius() const { return m_params.bounds.radius; }
        void OnLostDevice() override;
        void OnResetDevice() override;
        // Asks the texture cache again for the texture the system draws with, so that a level
        // load's purge keeps it while the system lives on.
        void RequestResources();

        const ParticleParams& GetParams() const { return m_params; }
        // The live particles, newest first.
        const Particle* GetFirstAlive() const { return m_alive; }
        unsigned CountAlive() const;
        unsigned CountFree() const;
        unsigned GetRingOffset() const { return m_ringOffset; }
        IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_vertexBuffer.Get(); }

        static constexpr float kDefaultBoundsRadius = 72.0f;

    private:
        Particle* TakeParticle();
        // Moves the particle *link points at to the free list.
        void Kill(Particle** link);
        void Shape(Particle& particle);
        HRESULT LockBatch(void** out);

        unsigned m_ringOffset = 0;
        unsigned m_batchSize = 512;
        unsigned m_ringSize = 2048;
        Particle* m_alive = nullptr;
        Particle* m_free = nullptr;
        unsigned m_emitted = 0;
        unsigned m_remaining = 0;
        float m_time = 0.0f;
        float m_lastEmit = 0.0f;
        float m_maxPointSize = 0.0f;
        bool m_finished = false;
        ComRef<IDirect3DVertexBuffer9> m_vertexBuffer;
        Texture* m_texture = nullptr;
        String m_textureName;
        ParticleParams m_params;
    };
}
