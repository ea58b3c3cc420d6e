// Effects: choosing a technique, its passes setting states through the state manager or the
// device, the constants uploaded between draws, and the states saved and given back.
#include "Effect.h"

#include <vector>

namespace d3dx
{
    HRESULT Effect::SetStateManager(ID3DXEffectStateManager* manager)
    {
        m_manager = ShareRef(manager);
        return D3D_OK;
    }

    HRESULT Effect::GetStateManager(ID3DXEffectStateManager** manager)
    {
        if (!manager)
            return D3DERR_INVALIDCALL;
        *manager = m_manager.NewReference();
        return D3D_OK;
    }

    // Refused between Begin and End, because the running pass and the saved states belong to the
    // current technique. A refused call leaves the old choice in place.
    HRESULT Effect::SetTechnique(D3DXHANDLE handle)
    {
        TechniqueRecord* t = FindTechnique(handle);
        if (!t || m_begun)
            return D3DERR_INVALIDCALL;
        m_technique = t;
        return D3D_OK;
    }

    // Reports the verdict reached when the effect was built; the device is not asked again.
    HRESULT Effect::ValidateTechnique(D3DXHANDLE handle)
    {
        TechniqueRecord* t = FindTechnique(handle);
        if (!t)
            return D3DERR_INVALIDCALL;
        return t->valid ? D3D_OK : E_FAIL;
    }

    // A null handle starts the search at the first technique, any other starts just after the one
    // given. With techniques A, B and C where only B is invalid, A leads to C, and C gives S_FALSE
    // with a null next. S_FALSE passes SUCCEEDED, so callers must look at the exact result or at
    // next.
    HRESULT Effect::FindNextValidTechnique(D3DXHANDLE handle, D3DXHANDLE* next)
    {
        if (!next)
            return D3DERR_INVALIDCALL;
        *next = nullptr;
        size_t start = 0;
        if (handle)
        {
            TechniqueRecord* t = FindTechnique(handle);
            if (!t)
                return D3DERR_INVALIDCALL;
            // The loop has no end test; it relies on FindTechnique returning only techniques held
            // in m_techniques.
            while (m_techniques[start].get() != t)
                ++start;
            ++start;
        }
        for (size_t i = start; i < m_techniques.size(); ++i)
            if (m_techniques[i]->valid)
            {
                *next = HandleOf(m_techniques[i].get());
                return D3D_OK;
            }
        return S_FALSE;
    }

    // Opens the bracket that End closes and does not nest. States are saved here, before a pass
    // can change them, unless the flags decline it.
    HRESULT Effect::Begin(UINT* passes, DWORD flags)
    {
        if (m_begun || !m_technique || !m_technique->valid)
            return D3DERR_INVALIDCALL;
        m_begun = true;
        m_inPass = false;
        if (!(flags & D3DXFX_DONOTSAVESTATE))
            SaveState(flags);
        // Another effect may have used the registers since the last pass.
        for (auto& p : m_params)
            p->uploaded = 0;
        if (passes)
            *passes = UINT(m_technique->passes.size());
        return D3D_OK;
    }

    // Passes do not nest: the running one must be ended first. The ops go out in file order, then
    // the shaders, then the constants.
    HRESULT Effect::BeginPass(UINT index)
    {
        if (!m_begun || m_inPass || index >= m_technique->passes.size())
            return D3DERR_INVALIDCALL;
        m_inPass = true;
        m_pass = &m_technique->passes[index];
        // One version slot per op, so that CommitChanges can compare each texture op by its
        // position.
        m_textureVersions.assign(m_pass->ops.size(), 0);
        for (size_t i = 0; i < m_pass->ops.size(); ++i)
            Apply(m_pass->ops[i], i);
        // The flag decides, not the pointer: a pass that assigns NULL must still clear the shader,
        // while one that names none leaves the current shader in place.
        if (m_pass->setsVertexShader)
            Sink().VertexShader(m_pass->vertexShader.Get());
        if (m_pass->setsPixelShader)
            Sink().PixelShader(m_pass->pixelShader.Get());
        UploadConstants();
        return D3D_OK;
    }

    // Brings parameter changes made inside a pass to the device before the next draw. Other ops
    // have values fixed at build time, so only textures and constants can be out of date.
    HRESULT Effect::CommitChanges()
    {
        if (!m_inPass)
            return D3DERR_INVALIDCALL;
        for (size_t i = 0; i < m_pass->ops.size(); ++i)
        {
            const Op& op = m_pass->ops[i];
            // An op without a texture parameter sets a fixed null and never needs a second run.
            if (op.target == Target::Texture && op.texture && op.texture->value->version != m_textureVersions[i])
                Apply(op, i);
        }
        UploadConstants();
        return D3D_OK;
    }

    // Only closes the pass; the states it set stay on the device until another pass changes them
    // or End restores them.
    HRESULT Effect::EndPass()
    {
        if (!m_inPass)
            return D3DERR_INVALIDCALL;
        m_inPass = false;
        m_pass = nullptr;
        return D3D_OK;
    }

    // The older call: ends the running pass, if any, and begins the next.
    HRESULT Effect::Pass(UINT index)
    {
        // Checking the index before ending the running pass means that a bad index leaves that
        // pass open and usable.
        if (!m_begun || index >= m_technique->passes.size())
            return D3DERR_INVALIDCALL;
        if (m_inPass)
            EndPass();
        return BeginPass(index);
    }

    // Also closes a pass left open. If Begin saved nothing, RestoreState returns at once and the
    // states of the last pass remain.
    HRESULT Effect::End()
    {
        if (!m_begun)
            return D3DERR_INVALIDCALL;
        m_inPass = false;
        m_pass = nullptr;
        m_begun = false;
        RestoreState();
        return D3D_OK;
    }

    // Abandons a running Begin without restoring, so a later End is refused until Begin is called
    // again. The saved references must go, because a Direct3D 9 device cannot be reset while
    // default pool resources are still held.
    HRESULT Effect::OnLostDevice()
    {
        m_inPass = false;
        m_pass = nullptr;
        m_begun = false;
        ReleaseSaved();
        return D3D_OK;
    }

    HRESULT Effect::OnResetDevice()
    {
        // Register contents do not survive a reset. Zero differs from the version of any value
        // that has been changed, so those are sent again at the next upload.
        for (auto& p : m_params)
            p->uploaded = 0;
        return D3D_OK;
    }

    // slot is the op's position in the current pass and matters only to ops with a texture
    // parameter.
    void Effect::Apply(const Op& op, size_t slot)
    {
        switch (op.target)
        {
        case Target::Render: Sink().Render(op.number, op.value); break;
        case Target::Stage: Sink().Stage(op.index, op.number, op.value); break;
        case Target::Sampler: Sink().Sampler(op.index, op.number, op.value); break;
        case Target::Texture:
            Sink().Texture(op.index, op.texture ? op.texture->value->texture.Get() : nullptr);
            // Remembering the version that was just set keeps CommitChanges from setting the same
            // texture again.
            if (op.texture)
                m_textureVersions[slot] = op.texture->value->version;
            break;
        default: break;
        }
    }

    // Sends the parameters whose version differs from the one last uploaded. The uploaded mark
    // belongs to this effect's Param, so a value shared with other effects is tracked separately
    // in each.
    void Effect::UploadConstants()
    {
        // A pass without a shader of its own uploads nothing, and the marks stay as they are, so a
        // later pass with a shader still sends the changes.
        if (!m_pass->vertexShader && !m_pass->pixelShader)
            return;
        std::vector<float> registers;
        for (auto& p : m_params)
        {
            if (!p->registers || p->uploaded == p->value->version)
                continue;
            const ParamValue& v = *p->value;
            const int columns = v.declaration.columns;
            // Every register is four floats wide, while the stored values are packed by column
            // count. With 3 columns, register 1 takes values 3 to 5 into floats 4 to 6, and float
            // 7 stays zero.
            registers.assign(size_t(p->registers) * 4, 0.0f);
            for (UINT reg = 0; reg < p->registers; ++reg)
                for (int c = 0; c < columns && c < 4; ++c)
                    registers[reg * 4 + c] = v.data[size_t(reg) * columns + c];
            Sink().ConstantF(p->firstRegister, registers.data(), p->registers);
            p->uploaded = v.version;
        }
    }

    // Reads the present value of every state that any pass of the technique will set, so one save
    // at Begin covers all passes in whatever order they run.
    void Effect::SaveState(DWORD flags)
    {
        ReleaseSaved();
        m_saving = true;
        // Keeps one entry per state when several ops or passes set it. Textures live in their own
        // list and are matched by stage alone.
        auto seen = [&](const Op& op) {
            for (const Op& s : m_saved)
                if (s.target == op.target && s.index == op.index && s.number == op.number)
                    return true;
            for (const auto& entry : m_savedTextures)
                if (op.target == Target::Texture && entry.first == op.index)
                    return true;
            return false;
        };
        for (const PassRecord& pass : m_technique->passes)
        {
            for (const Op& op : pass.ops)
            {
                // The sampler flag leaves out sampler states only; textures bound to the same
                // stages are still saved.
                if (seen(op) || (op.target == Target::Sampler && (flags & D3DXFX_DONOTSAVESAMPLERSTATE)))
                    continue;
                // The copy keeps target, index and number, so the saved entry can later be
                // replayed through Apply.
                Op saved = op;
                saved.texture = nullptr;
                saved.value = 0;
                if (op.target == Target::Render)
                    m_device->GetRenderState(op.number, &saved.value);
                else if (op.target == Target::Stage)
                    m_device->GetTextureStageState(op.index, op.number, &saved.value);
                else if (op.target == Target::Sampler)
                    m_device->GetSamplerState(op.index, op.number, &saved.value);
                else if (op.target == Target::Texture)
                {
                    ComRef<IDirect3DBaseTexture9> texture;
                    m_device->GetTexture(op.index, texture.Out());
                    // A stage with no texture is recorded as well, so restoring clears it again.
                    m_savedTextures.emplace_back(op.index, std::move(texture));
                    continue;
                }
                m_saved.push_back(saved);
            }
            if (!(flags & D3DXFX_DONOTSAVESHADERSTATE))
            {
                // The flag records that the read succeeded, separately from the pointer, because a
                // null shader is a valid state to restore. It also stops later passes from reading
                // again.
                if (pass.setsVertexShader && !m_saveVertexShader)
                    m_saveVertexShader = SUCCEEDED(m_device->GetVertexShader(m_savedVertexShader.Out()));
                if (pass.setsPixelShader && !m_savePixelShader)
                    m_savePixelShader = SUCCEEDED(m_device->GetPixelShader(m_savedPixelShader.Out()));
            }
        }
    }

    // Writes the saved values through Sink(), the same way the passes set theirs, and then drops
    // them.
    void Effect::RestoreState()
    {
        if (!m_saving)
            return;
        for (const Op& op : m_saved)
            Apply(op, 0);
        for (auto& [stage, texture] : m_savedTextures)
            Sink().Texture(stage, texture.Get());
        if (m_saveVertexShader)
            Sink().VertexShader(m_savedVertexShader.Get());
        if (m_savePixelShader)
            Sink().PixelShader(m_savedPixelShader.Get());
        ReleaseSaved();
    }

    // Returns to the state in which nothing is saved. The two shader flags must be cleared too, or
    // the next SaveState would take the shaders for already saved and skip them.
    void Effect::ReleaseSaved()
    {
        m_saving = false;
        m_saved.clear();
        m_savedTextures.clear();
        m_savedVertexShader.Reset();
        m_savedPixelShader.Reset();
        m_saveVertexShader = m_savePixelShader = false;
    }
}
