/*
 * Emits, moves and draws point sprites. Update ages and moves the live list, puts dead records on
 * the system's free list, then emits a burst from that list or the shared pool; Render copies the
 * live list into batches of a vertex ring and blends them additively. SetParams normalises the
 * axis and sets the death count and bounds that Update relies on. The vertex buffer lives from
 * OnResetDevice to OnLostDevice, and Render draws nothing without it.
 */
#include "particles/ParticleSystem.h"

#include "core/Check.h"
#include "graphics/ColourVertex.h"
#include "graphics/Texture.h"
#include "particles/ParticleMath.h"

#include <cmath>
#include <cstring>

namespace Vandrel
{
    namespace
    {
        // Every spiral particle of the program flips it, so successive particles alternate arms.
        bool s_spiralArm = true;

        // The device takes float render states as a DWORD with the same bits: 1.0f goes in as
        // 0x3F800000, where a plain conversion would give 1.
        DWORD FloatBits(float value)
        {
            DWORD bits;
            std::memcpy(&bits, &value, sizeof bits);
            return bits;
        }

        ParticleParams DefaultParams()
        {
            ParticleParams p{};
            p.mode = 0;
            p.windFlag = 1;
            p.loopFlag = 0;
            p.fadeFlag = 1;
            p.colour = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
            p.position = p.velocity = p.acceleration = p.wind = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            p.axis = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
            p.bounds.centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            // A radius of -1 tells SetParams that no bounds were given.
            p.bounds.radius = -1.0f;
            return p;
        }
    }

    ParticleSystem::ParticleSystem() : m_params(DefaultParams())
    {
        // g_Graphics must already have its device here: the vertex ring is created on it.
        OnResetDevice();
        m_maxPointSize = g_Graphics->GetCaps().MaxPointSize;
    }

    ParticleSystem::~ParticleSystem()
    {
        OnLostDevice();
        // The shared pool outlives the system and still counts the records on both lists as in
        // use, so the free ones go back as well.
        ParticlePool::ReleaseList(m_alive);
        ParticlePool::ReleaseList(m_free);
    }

    // The destructor comes through here too, so g_Graphics may be null; the buffer is then dropped
    // without asking a device.
    void ParticleSystem::OnLostDevice()
    {
        if (!m_vertexBuffer)
            return;
        // The device holds the buffer it last drew from: let it go first, or the two keep each
        // other alive.
        IDirect3DDevice9* device = g_Graphics ? g_Graphics->GetDevice() : nullptr;
        ComRef<IDirect3DVertexBuffer9> bound;
        UINT offset = 0, stride = 0;
        if (device && SUCCEEDED(device->GetStreamSource(0, bound.Out(), &offset, &stride)) &&
            bound.Get() == m_vertexBuffer.Get())
            device->SetStreamSource(0, nullptr, 0, 0);
        m_vertexBuffer.Reset();
    }

    // The ring is in the default pool, which has to be released before a device reset and made
    // again after it. Its 2048 vertices hold four batches of 512.
    void ParticleSystem::OnResetDevice()
    {
        VCHECK_DX(g_Graphics->GetDevice()->CreateVertexBuffer(m_ringSize * sizeof(ColourVertex),
                                                               D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS,
                                                               ColourVertex::FVF, D3DPOOL_DEFAULT, m_vertexBuffer.Out(),
                                                               nullptr));
    }

    void ParticleSystem::SetParams(const ParticleParams& params)
    {
        m_params = params;
        // Kill counts this down when the system does not loop; at zero Update finishes the system.
        m_remaining = m_params.maxParticles;
        // Update projects onto the axis with a dot product and Shape scales it by spiralFactor;
        // both count on unit length.
        D3DXVec3Normalize(&m_params.axis, &m_params.axis);
        // An empty name leaves the former texture in use. m_textureName keeps its name for
        // RequestResources, since m_params.texture is empty by then.
        if (!m_params.texture.IsEmpty())
        {
            m_texture = Cached<Texture>::Get(m_params.texture, false);
            m_textureName = m_params.texture;
        }
        if (m_params.bounds.radius == -1.0f)
        {
            m_params.bounds.centre = m_params.position;
            m_params.bounds.radius = kDefaultBoundsRadius;
        }
    }

    void ParticleSystem::RequestResources()
    {
        if (m_texture)
            m_texture = Cached<Texture>::Get(m_textureName, false);
    }

    unsigned ParticleSystem::CountAlive() const
    {
        unsigned count = 0;
        for (const Particle* p = m_alive; p; p = p->next)
            ++count;
        return count;
    }

    unsigned ParticleSystem::CountFree() const
    {
        unsigned count = 0;
        for (const Particle* p = m_free; p; p = p->next)
            ++count;
        return count;
    }

    // The system's own free records go first, and the shared pool is asked when there are none;
    // null means the pool could not grow. A recycled record still has its old values, which Update
    // overwrites.
    Particle* ParticleSystem::TakeParticle()
    {
        if (!m_free)
            return ParticlePool::Allocate();
        Particle* particle = m_free;
        m_free = particle->next;
        return particle;
    }

    // Update has already set position and velocity from the parameters. The ring replaces the
    // velocity, the spiral replaces both, and any other mode adds a random push of length spread
    // to the velocity.
    void ParticleSystem::Shape(Particle& particle)
    {
        const ParticleParams& p = m_params;
        if (p.mode == ParticleParams::MODE_RING)
        {
            const float t = RandomRange(0.0f, 2.0f * D3DX_PI);
            D3DXVECTOR3 u, v;
            PerpendicularBasis(p.axis, u, v);
            particle.velocity = (u * std::cos(t) + v * std::sin(t)) * p.spread;
        }
        else if (p.mode == ParticleParams::MODE_SPIRAL)
        {
            s_spiralArm = !s_spiralArm;
            // The second arm is half a turn from the first, and both sweep at 8 radians per second
            // of the system's clock.
            const float angle = s_spiralArm ? 8.0f * m_time : 8.0f * m_time + D3DX_PI;
            D3DXVECTOR3 u, v;
            PerpendicularBasis(p.axis, u, v);
            const D3DXVECTOR3 d = u * std::cos(angle) + v * std::sin(angle);
            const D3DXVECTOR3 start = p.position + d * p.radius1;
            // The particle starts on the circle of radius1 and heads for the same angle on the
            // circle of radius2, shifted by spiralFactor along the axis. Only the direction to the
            // target counts; the speed is spread.
            const D3DXVECTOR3 target = p.position + d * p.radius2 + p.axis * p.spiralFactor;
            D3DXVECTOR3 direction = target - start;
            D3DXVec3Normalize(&direction, &direction);
            particle.position = start;
            particle.velocity = direction * p.spread;
        }
        else
        {
            particle.velocity += RandomUnitVector() * p.spread;
        }
    }

    // link is the pointer that leads to the particle, either m_alive or the next of the one before
    // it, so the head of the list needs no case of its own. The particle is unlinked before its
    // next is overwritten.
    void ParticleSystem::Kill(Particle** link)
    {
        Particle* particle = *link;
        *link = particle->next;
        particle->next = m_free;
        m_free = particle;
        // A looping system regains room to emit a replacement; otherwise the death brings the
        // finish one nearer.
        if (m_params.loopFlag)
            --m_emitted;
        else
            --m_remaining;
    }

    HRESULT ParticleSystem::Update(float dt)
    {
        if (m_finished)
            return S_OK;
        m_time += dt;
        const ParticleParams& p = m_params;
        // Spiral particles circle the axis at 2 radians per second; the sine and cosine serve the
        // whole step.
        const float turn = 2.0f * dt;
        const float cosTurn = std::cos(turn);
        const float sinTurn = std::sin(turn);

        Particle** link = &m_alive;
        while (Particle* particle = *link)
        {
            const float age = m_time - particle->birthTime;
            const D3DXVECTOR3 offset = particle->position - p.bounds.centre;
            // The tests are negated so that an age or distance that is not a number also kills the
            // particle.
            if (!(age < p.lifetime) || !(D3DXVec3Length(&offset) <= p.bounds.radius))
            {
                // Kill has made *link the following particle, so link must stay where it is.
                Kill(link);
                continue;
            }
            particle->velocity += p.acceleration * dt;
            // Wind closes the fraction dt of the gap between velocity and wind: with dt 0.1 and no
            // wind, a speed of 10 drops to 9.
            if (p.windFlag)
                particle->velocity += (p.wind - particle->velocity) * dt;
            particle->position += particle->velocity * dt;
            if (p.mode == ParticleParams::MODE_SPIRAL)
            {
                // The offset from the emitter is split into a part along the axis, which stays,
                // and a radial part, which is turned. With axis (0, 0, 1) and radial (1, 0, 0),
                // side is (0, -1, 0), so x turns towards minus y.
                const D3DXVECTOR3 r = particle->position - p.position;
                const D3DXVECTOR3 axial = p.axis * D3DXVec3Dot(&r, &p.axis);
                const D3DXVECTOR3 radial = r - axial;
                D3DXVECTOR3 side;
                D3DXVec3Cross(&side, &radial, &p.axis);
                particle->position = p.position + axial + radial * cosTurn + side * sinTurn;
            }
            // One that has just left the sphere dies now rather than being drawn outside it.
            const D3DXVECTOR3 moved = particle->position - p.bounds.centre;
            if (!(D3DXVec3Length(&moved) <= p.bounds.radius))
            {
                Kill(link);
                continue;
            }
            link = &particle->next;
        }

        // Emission follows the movement loop, so new particles first move in the next Update.
        if (m_emitted < p.maxParticles && m_time - m_lastEmit > p.interval)
        {
            // Set before the burst, so one cut short by an exhausted pool also waits a full
            // interval before the next try; the particles already linked stay alive.
            m_lastEmit = m_time;
            for (unsigned i = 0; i < p.emitCount && m_emitted < p.maxParticles; ++i)
            {
                Particle* particle = TakeParticle();
                if (!particle)
                    return E_OUTOFMEMORY;
                particle->position = p.position;
                particle->velocity = p.velocity;
                particle->birthTime = m_time;
                particle->next = m_alive;
                m_alive = particle;
                if (p.spread != 0.0f)
                    Shape(*particle);
                ++m_emitted;
            }
        }

        // m_remaining is also 0 before SetParams has run, so a maximum of 0 must not count as
        // finished.
        if (!p.loopFlag && p.maxParticles > 0 && m_remaining == 0)
            m_finished = true;
        return S_OK;
    }

    // Discarding at offset 0 gets fresh memory while the device may still read the old. Further
    // on, the lock promises not to touch vertices already written, which holds because the offset
    // only moves forward until it wraps.
    HRESULT ParticleSystem::LockBatch(void** out)
    {
        return m_vertexBuffer->Lock(m_ringOffset * sizeof(ColourVertex), m_batchSize * sizeof(ColourVertex), out,
                                    m_ringOffset == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE);
    }

    HRESULT ParticleSystem::Render(IDirect3DDevice9* device)
    {
        if (m_finished || !m_vertexBuffer)
            return S_OK;
        const ParticleParams& p = m_params;
        Graphics& g = *g_Graphics;
        g.SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        g.SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
        g.SetRenderState(D3DRS_POINTSIZE, FloatBits(p.pointSize));
        g.SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(1.0f));
        // With A and B at 0 and C at 1, the size on screen falls in proportion to the distance
        // from the camera.
        g.SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
        g.SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
        g.SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
        g.SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        g.SetRenderState(D3DRS_LIGHTING, FALSE);
        g.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // With fading, the vertex alpha weights what is added to the picture; without it the
        // colour is added whole and alpha plays no part.
        g.SetRenderState(D3DRS_SRCBLEND, p.fadeFlag ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
        g.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        if (m_texture)
        {
            device->SetTexture(0, m_texture->GetTexture());
            g.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            g.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            g.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            if (p.fadeFlag)
            {
                g.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                g.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
            }
            else
            {
                g.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            }
            g.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            g.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }

        // Steps one batch on and wraps at the end: 0, 512, 1024, 1536, then 0 again.
        auto advance = [this] {
            m_ringOffset += m_batchSize;
            if (m_ringOffset >= m_ringSize)
                m_ringOffset = 0;
        };
        advance();
        device->SetStreamSource(0, m_vertexBuffer.Get(), 0, sizeof(ColourVertex));
        device->SetFVF(ColourVertex::FVF);

        const D3DCOLOR colour = D3DCOLOR(p.colour) & 0x00ffffffu;
        void* memory = nullptr;
        HRESULT hr = LockBatch(&memory);
        if (FAILED(hr))
            return hr;
        ColourVertex* vertices = static_cast<ColourVertex*>(memory);
        unsigned count = 0;
        for (const Particle* particle = m_alive; particle; particle = particle->next)
        {
            DWORD alpha = 0;
            // Alpha falls in a straight line with age: at 0.5 s of a 2 s lifetime it is 0.75 x
            // 255, cut to 191.
            if (p.fadeFlag)
                alpha = DWORD(int((1.0f - (m_time - particle->birthTime) / p.lifetime) * 255.0f)) & 0xffu;
            vertices[count].position = particle->position;
            vertices[count].colour = colour | (alpha << 24);
            // A full batch is unlocked and drawn at once, then the next is locked: 513 particles
            // make one draw of 512 and one of 1.
            if (++count == m_batchSize)
            {
                m_vertexBuffer->Unlock();
                hr = device->DrawPrimitive(D3DPT_POINTLIST, m_ringOffset, count);
                if (FAILED(hr))
                    return hr;
                advance();
                count = 0;
                hr = LockBatch(&memory);
                if (FAILED(hr))
                    return hr;
                vertices = static_cast<ColourVertex*>(memory);
            }
        }
        m_vertexBuffer->Unlock();
        // The count is 0 when nothing is alive or the last batch came out exactly full.
        if (count > 0)
        {
            hr = device->DrawPrimitive(D3DPT_POINTLIST, m_ringOffset, count);
            if (FAILED(hr))
                return hr;
        }

        g.SetRenderState(D3DRS_LIGHTING, TRUE);
        g.SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
        g.SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
        g.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        g.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetTexture(0, nullptr);
        return S_OK;
    }
}
