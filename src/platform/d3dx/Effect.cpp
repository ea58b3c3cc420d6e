// Effects: parameters, techniques and passes built from the effect language, states set through
// the state manager, shaders compiled into GLSL programs on the device.
#include "EffectPool.h"
#include "EffectSource.h"
#include "EffectStates.h"

#include "platform/d3d9gl.h"
#include "platform/win32_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace d3dx
{
    namespace
    {
        using EffectSource::ParamBase;
        using EffectSource::ParamClass;
        using EffectStates::Target;

        const UINT kRegisters = 256;   // vertex shader constant registers
        const DWORD kStages = 8;

        struct Param
        {
            std::shared_ptr<ParamValue> value;
            UINT firstRegister = 0;
            UINT registers = 0;        // 0 for textures
            unsigned uploaded = 0;     // the value's version last given to the device
        };

        struct Op
        {
            Target target;
            DWORD index;               // stage or sampler
            DWORD number;              // state number
            DWORD value;
            Param* texture;            // Texture ops: the parameter, null for NULL
        };

        struct PassRecord
        {
            std::string name;
            std::vector<Op> ops;
            bool setsVertexShader = false, setsPixelShader = false;
            IDirect3DVertexShader9* vertexShader = nullptr;   // references held
            IDirect3DPixelShader9* pixelShader = nullptr;
        };

        struct TechniqueRecord
        {
            std::string name;
            std::vector<PassRecord> passes;
            bool valid = true;
        };

        float Converted(ParamBase base, float f)
        {
            if (base == ParamBase::Int)
                return std::trunc(f);
            if (base == ParamBase::Bool)
                return f != 0.0f ? 1.0f : 0.0f;
            return f;
        }

        bool IsNumeric(const Param& p) { return p.value->declaration.cls != ParamClass::Texture; }
        bool IsScalarOrVector(const Param& p)
        {
            return p.value->declaration.cls == ParamClass::Scalar || p.value->declaration.cls == ParamClass::Vector;
        }

        class Effect final : public platform::ComObject<ID3DXEffect>
        {
        public:
            Effect(IDirect3DDevice9* device, EffectPool* pool) : m_device(device), m_pool(pool)
            {
                m_device->AddRef();
                if (m_pool)
                    m_pool->AddRef();
            }

            // Builds the effect from its parsed file; false with the reason. Compiler logs of
            // techniques that failed go to log as well, without failing.
            bool Build(const EffectSource::File& file, const std::string& fileName, std::string& error,
                       std::string& log);


            HRESULT GetDevice(IDirect3DDevice9** device) override
            {
                if (!device)
                    return D3DERR_INVALIDCALL;
                m_device->AddRef();
                *device = m_device;
                return D3D_OK;
            }

            HRESULT GetPool(ID3DXEffectPool** pool) override
            {
                if (!pool)
                    return D3DERR_INVALIDCALL;
                *pool = m_pool;
                if (m_pool)
                    m_pool->AddRef();
                return D3D_OK;
            }

            D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override
            {
                if (parent || !name)
                    return nullptr;
                for (const auto& p : m_params)
                    if (p->value->declaration.name == name)
                        return HandleOf(p.get());
                return nullptr;
            }

            D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) override
            {
                if (parent || !semantic)
                    return nullptr;
                for (const auto& p : m_params)
                    if (!p->value->declaration.semantic.empty() &&
                        strcasecmp(p->value->declaration.semantic.c_str(), semantic) == 0)
                        return HandleOf(p.get());
                return nullptr;
            }

            D3DXHANDLE GetTechnique(UINT index) override
            {
                return index < m_techniques.size() ? HandleOf(m_techniques[index].get()) : nullptr;
            }

            D3DXHANDLE GetTechniqueByName(const char* name) override
            {
                if (!name)
                    return nullptr;
                for (const auto& t : m_techniques)
                    if (t->name == name)
                        return HandleOf(t.get());
                return nullptr;
            }

            HRESULT SetValue(D3DXHANDLE handle, const void* data, UINT bytes) override
            {
                Param* p = FindParam(handle);
                if (!p || !data)
                    return D3DERR_INVALIDCALL;
                ParamValue& v = *p->value;
                if (!IsNumeric(*p))
                {
                    if (bytes != sizeof(IDirect3DBaseTexture9*))
                        return D3DERR_INVALIDCALL;
                    IDirect3DBaseTexture9* texture;
                    std::memcpy(&texture, data, sizeof texture);
                    v.SetTexture(texture);
                    return D3D_OK;
                }
                if (bytes % 4 != 0 || bytes / 4 > v.data.size())
                    return D3DERR_INVALIDCALL;
                for (UINT i = 0; i < bytes / 4; ++i)
                {
                    const unsigned char* word = static_cast<const unsigned char*>(data) + i * 4;
                    if (v.declaration.base == ParamBase::Float)
                        std::memcpy(&v.data[i], word, 4);
                    else
                    {
                        int32_t n;
                        std::memcpy(&n, word, 4);
                        v.data[i] = Converted(v.declaration.base, float(n));
                    }
                }
                ++v.version;
                return D3D_OK;
            }

            HRESULT GetValue(D3DXHANDLE handle, void* data, UINT bytes) override
            {
                Param* p = FindParam(handle);
                if (!p || !data)
                    return D3DERR_INVALIDCALL;
                const ParamValue& v = *p->value;
                if (!IsNumeric(*p))
                {
                    if (bytes != sizeof(IDirect3DBaseTexture9*))
                        return D3DERR_INVALIDCALL;
                    if (v.texture)
                        v.texture->AddRef();
                    std::memcpy(data, &v.texture, sizeof v.texture);
                    return D3D_OK;
                }
                if (bytes % 4 != 0 || bytes / 4 > v.data.size())
                    return D3DERR_INVALIDCALL;
                for (UINT i = 0; i < bytes / 4; ++i)
                {
                    unsigned char* word = static_cast<unsigned char*>(data) + i * 4;
                    if (v.declaration.base == ParamBase::Float)
                        std::memcpy(word, &v.data[i], 4);
                    else
                    {
                        const int32_t n = int32_t(v.data[i]);
                        std::memcpy(word, &n, 4);
                    }
                }
                return D3D_OK;
            }

            HRESULT SetBool(D3DXHANDLE handle, BOOL value) override { return SetScalar(handle, value ? 1.0f : 0.0f); }
            HRESULT SetInt(D3DXHANDLE handle, INT value) override { return SetScalar(handle, float(value)); }
            HRESULT SetFloat(D3DXHANDLE handle, FLOAT value) override { return SetScalar(handle, value); }

            HRESULT GetBool(D3DXHANDLE handle, BOOL* value) override
            {
                float f;
                const HRESULT hr = GetScalar(handle, value, f);
                if (SUCCEEDED(hr))
                    *value = f != 0.0f;
                return hr;
            }

            HRESULT GetInt(D3DXHANDLE handle, INT* value) override
            {
                float f;
                const HRESULT hr = GetScalar(handle, value, f);
                if (SUCCEEDED(hr))
                    *value = INT(f);
                return hr;
            }

            HRESULT GetFloat(D3DXHANDLE handle, FLOAT* value) override
            {
                float f;
                const HRESULT hr = GetScalar(handle, value, f);
                if (SUCCEEDED(hr))
                    *value = f;
                return hr;
            }

            HRESULT SetFloatArray(D3DXHANDLE handle, const FLOAT* values, UINT count) override
            {
                Param* p = FindParam(handle);
                if (!p || !values || !IsNumeric(*p) || count > p->value->data.size())
                    return D3DERR_INVALIDCALL;
                ParamValue& v = *p->value;
                for (UINT i = 0; i < count; ++i)
                    v.data[i] = Converted(v.declaration.base, values[i]);
                ++v.version;
                return D3D_OK;
            }

            HRESULT GetFloatArray(D3DXHANDLE handle, FLOAT* values, UINT count) override
            {
                Param* p = FindParam(handle);
                if (!p || !values || !IsNumeric(*p) || count > p->value->data.size())
                    return D3DERR_INVALIDCALL;
                std::copy_n(p->value->data.begin(), count, values);
                return D3D_OK;
            }

            HRESULT SetVector(D3DXHANDLE handle, const D3DXVECTOR4* vector) override
            {
                Param* p = FindParam(handle);
                if (!p || !vector || !IsScalarOrVector(*p))
                    return D3DERR_INVALIDCALL;
                ParamValue& v = *p->value;
                const float components[4] = {vector->x, vector->y, vector->z, vector->w};
                for (int i = 0; i < std::min(v.declaration.columns, 4); ++i)
                    v.data[size_t(i)] = Converted(v.declaration.base, components[i]);
                ++v.version;
                return D3D_OK;
            }

            HRESULT GetVector(D3DXHANDLE handle, D3DXVECTOR4* vector) override
            {
                Param* p = FindParam(handle);
                if (!p || !vector || !IsScalarOrVector(*p))
                    return D3DERR_INVALIDCALL;
                const ParamValue& v = *p->value;
                float components[4] = {0, 0, 0, 0};
                for (int i = 0; i < std::min(v.declaration.columns, 4); ++i)
                    components[i] = v.data[size_t(i)];
                *vector = D3DXVECTOR4(components[0], components[1], components[2], components[3]);
                return D3D_OK;
            }

            HRESULT SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* matrix) override
            {
                return SetMatrixArray(handle, matrix, 1);
            }

            HRESULT GetMatrix(D3DXHANDLE handle, D3DXMATRIX* matrix) override
            {
                Param* p = FindParam(handle);
                if (!p || !matrix || p->value->declaration.cls != ParamClass::Matrix)
                    return D3DERR_INVALIDCALL;
                const ParamValue& v = *p->value;
                std::memset(static_cast<D3DMATRIX*>(matrix), 0, sizeof(D3DMATRIX));
                const int rows = v.declaration.rows, columns = v.declaration.columns;
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < columns; ++c)
                        matrix->m[r][c] = v.data[size_t(r * columns + c)];
                return D3D_OK;
            }

            HRESULT SetMatrixArray(D3DXHANDLE handle, const D3DXMATRIX* matrices, UINT count) override
            {
                Param* p = FindParam(handle);
                if (!p || !matrices || p->value->declaration.cls != ParamClass::Matrix)
                    return D3DERR_INVALIDCALL;
                ParamValue& v = *p->value;
                const int rows = v.declaration.rows, columns = v.declaration.columns;
                if (count > UINT(std::max(v.declaration.elements, 1)))
                    return D3DERR_INVALIDCALL;
                for (UINT e = 0; e < count; ++e)
                    for (int r = 0; r < rows; ++r)
                        for (int c = 0; c < columns; ++c)
                            v.data[size_t((int(e) * rows + r) * columns + c)] = matrices[e].m[r][c];
                ++v.version;
                return D3D_OK;
            }

            HRESULT SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture) override
            {
                Param* p = FindParam(handle);
                if (!p || IsNumeric(*p))
                    return D3DERR_INVALIDCALL;
                p->value->SetTexture(texture);
                return D3D_OK;
            }

            HRESULT GetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9** texture) override
            {
                Param* p = FindParam(handle);
                if (!p || !texture || IsNumeric(*p))
                    return D3DERR_INVALIDCALL;
                *texture = p->value->texture;
                if (*texture)
                    (*texture)->AddRef();
                return D3D_OK;
            }

            HRESULT SetStateManager(ID3DXEffectStateManager* manager) override
            {
                platform::Hold(m_manager, manager);
                return D3D_OK;
            }

            HRESULT GetStateManager(ID3DXEffectStateManager** manager) override
            {
                if (!manager)
                    return D3DERR_INVALIDCALL;
                *manager = m_manager;
                if (m_manager)
                    m_manager->AddRef();
                return D3D_OK;
            }

            HRESULT SetTechnique(D3DXHANDLE handle) override
            {
                TechniqueRecord* t = FindTechnique(handle);
                if (!t || m_begun)
                    return D3DERR_INVALIDCALL;
                m_technique = t;
                return D3D_OK;
            }

            D3DXHANDLE GetCurrentTechnique() override { return HandleOf(m_technique); }

            HRESULT ValidateTechnique(D3DXHANDLE handle) override
            {
                TechniqueRecord* t = FindTechnique(handle);
                if (!t)
                    return D3DERR_INVALIDCALL;
                return t->valid ? D3D_OK : E_FAIL;
            }

            HRESULT FindNextValidTechnique(D3DXHANDLE handle, D3DXHANDLE* next) override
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

            HRESULT Begin(UINT* passes, DWORD flags) override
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

            HRESULT BeginPass(UINT index) override
            {
                if (!m_begun || m_inPass || index >= m_technique->passes.size())
                    return D3DERR_INVALIDCALL;
                m_inPass = true;
                m_pass = &m_technique->passes[index];
                m_textureVersions.assign(m_pass->ops.size(), 0);
                for (size_t i = 0; i < m_pass->ops.size(); ++i)
                    Apply(m_pass->ops[i], i);
                if (m_pass->setsVertexShader)
                    Sink().VertexShader(m_pass->vertexShader);
                if (m_pass->setsPixelShader)
                    Sink().PixelShader(m_pass->pixelShader);
                UploadConstants();
                return D3D_OK;
            }

            HRESULT CommitChanges() override
            {
                if (!m_inPass)
                    return D3DERR_INVALIDCALL;
                for (size_t i = 0; i < m_pass->ops.size(); ++i)
                {
                    const Op& op = m_pass->ops[i];
                    if (op.target == Target::Texture && op.texture && op.texture->value->version != m_textureVersions[i])
                        Apply(op, i);
                }
                UploadConstants();
                return D3D_OK;
            }

            HRESULT EndPass() override
            {
                if (!m_inPass)
                    return D3DERR_INVALIDCALL;
                m_inPass = false;
                m_pass = nullptr;
                return D3D_OK;
            }

            HRESULT Pass(UINT index) override
            {
                if (!m_begun || index >= m_technique->passes.size())
                    return D3DERR_INVALIDCALL;
                if (m_inPass)
                    EndPass();
                return BeginPass(index);
            }

            HRESULT End() override
            {
                if (!m_begun)
                    return D3DERR_INVALIDCALL;
                m_inPass = false;
                m_pass = nullptr;
                m_begun = false;
                RestoreState();
                return D3D_OK;
            }

            // Programs belong to the GL context, which a reset keeps: nothing to release. An
            // effect begun when the device goes is ended without giving states back.
            HRESULT OnLostDevice() override
            {
                m_inPass = false;
                m_pass = nullptr;
                m_begun = false;
                ReleaseSaved();
                return D3D_OK;
            }

            HRESULT OnResetDevice() override
            {
                for (auto& p : m_params)
                    p->uploaded = 0;
                return D3D_OK;
            }

        private:
            ~Effect() override
            {
                ReleaseSaved();
                for (auto& t : m_techniques)
                    for (PassRecord& pass : t->passes)
                    {
                        if (pass.vertexShader)
                            pass.vertexShader->Release();
                        if (pass.pixelShader)
                            pass.pixelShader->Release();
                    }
                if (m_pool)
                {
                    for (auto& p : m_params)
                        m_pool->RemoveHandle(HandleOf(p.get()));
                    m_pool->Release();
                }
                m_params.clear();
                if (m_manager)
                    m_manager->Release();
                m_device->Release();
            }

            template <typename T>
            static D3DXHANDLE HandleOf(T* record)
            {
                return reinterpret_cast<D3DXHANDLE>(record);
            }

            // A handle of this effect, or of another effect of the pool for a parameter this one
            // shares; null for anything else.
            Param* FindParam(D3DXHANDLE handle) const
            {
                if (!handle)
                    return nullptr;
                for (const auto& p : m_params)
                    if (HandleOf(p.get()) == handle)
                        return p.get();
                if (ParamValue* value = m_pool ? m_pool->ValueOfHandle(handle) : nullptr)
                    for (const auto& p : m_params)
                        if (p->value.get() == value)
                            return p.get();
                return nullptr;
            }

            TechniqueRecord* FindTechnique(D3DXHANDLE handle) const
            {
                for (const auto& t : m_techniques)
                    if (handle && HandleOf(t.get()) == handle)
                        return t.get();
                return nullptr;
            }

            HRESULT SetScalar(D3DXHANDLE handle, float value)
            {
                Param* p = FindParam(handle);
                if (!p || !IsScalarOrVector(*p))
                    return D3DERR_INVALIDCALL;
                p->value->data[0] = Converted(p->value->declaration.base, value);
                ++p->value->version;
                return D3D_OK;
            }

            template <typename T>
            HRESULT GetScalar(D3DXHANDLE handle, const T* out, float& value) const
            {
                Param* p = FindParam(handle);
                if (!p || !out || !IsScalarOrVector(*p))
                    return D3DERR_INVALIDCALL;
                value = p->value->data[0];
                return D3D_OK;
            }

            // Where states go: the state manager when there is one, the device otherwise.
            struct StateSink
            {
                ID3DXEffectStateManager* manager;
                IDirect3DDevice9* device;

                void Render(DWORD state, DWORD value)
                {
                    manager ? manager->SetRenderState(state, value) : device->SetRenderState(state, value);
                }
                void Stage(DWORD stage, DWORD type, DWORD value)
                {
                    manager ? manager->SetTextureStageState(stage, type, value)
                            : device->SetTextureStageState(stage, type, value);
                }
                void Sampler(DWORD sampler, DWORD type, DWORD value)
                {
                    manager ? manager->SetSamplerState(sampler, type, value) : device->SetSamplerState(sampler, type, value);
                }
                void Texture(DWORD stage, IDirect3DBaseTexture9* texture)
                {
                    manager ? manager->SetTexture(stage, texture) : device->SetTexture(stage, texture);
                }
                void VertexShader(IDirect3DVertexShader9* shader)
                {
                    manager ? manager->SetVertexShader(shader) : device->SetVertexShader(shader);
                }
                void PixelShader(IDirect3DPixelShader9* shader)
                {
                    manager ? manager->SetPixelShader(shader) : device->SetPixelShader(shader);
                }
                void ConstantF(UINT start, const float* data, UINT count)
                {
                    manager ? manager->SetVertexShaderConstantF(start, data, count)
                            : device->SetVertexShaderConstantF(start, data, count);
                }
            };

            StateSink Sink() const { return StateSink{m_manager, m_device}; }

            void Apply(const Op& op, size_t slot)
            {
                switch (op.target)
                {
                case Target::Render: Sink().Render(op.number, op.value); break;
                case Target::Stage: Sink().Stage(op.index, op.number, op.value); break;
                case Target::Sampler: Sink().Sampler(op.index, op.number, op.value); break;
                case Target::Texture:
                    Sink().Texture(op.index, op.texture ? op.texture->value->texture : nullptr);
                    if (op.texture)
                        m_textureVersions[slot] = op.texture->value->version;
                    break;
                default: break;
                }
            }

            // Every numeric parameter changed since it was last given to the device, when the
            // pass draws with a program.
            void UploadConstants()
            {
                if (!m_pass->vertexShader && !m_pass->pixelShader)
                    return;
                std::vector<float> registers;
                for (auto& p : m_params)
                {
                    if (!p->registers || p->uploaded == p->value->version)
                        continue;
                    const ParamValue& v = *p->value;
                    const int columns = v.declaration.columns;
                    registers.assign(size_t(p->registers) * 4, 0.0f);
                    for (UINT reg = 0; reg < p->registers; ++reg)
                        for (int c = 0; c < columns && c < 4; ++c)
                            registers[reg * 4 + c] = v.data[size_t(reg) * columns + c];
                    Sink().ConstantF(p->firstRegister, registers.data(), p->registers);
                    p->uploaded = v.version;
                }
            }

            // What the technique's passes set, as the device holds it now.
            void SaveState(DWORD flags)
            {
                ReleaseSaved();
                m_saving = true;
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
                        if (seen(op) || (op.target == Target::Sampler && (flags & D3DXFX_DONOTSAVESAMPLERSTATE)))
                            continue;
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
                            IDirect3DBaseTexture9* texture = nullptr;
                            m_device->GetTexture(op.index, &texture);
                            m_savedTextures.emplace_back(op.index, texture);
                            continue;
                        }
                        m_saved.push_back(saved);
                    }
                    if (!(flags & D3DXFX_DONOTSAVESHADERSTATE))
                    {
                        if (pass.setsVertexShader && !m_saveVertexShader)
                            m_saveVertexShader = SUCCEEDED(m_device->GetVertexShader(&m_savedVertexShader));
                        if (pass.setsPixelShader && !m_savePixelShader)
                            m_savePixelShader = SUCCEEDED(m_device->GetPixelShader(&m_savedPixelShader));
                    }
                }
            }

            void RestoreState()
            {
                if (!m_saving)
                    return;
                for (const Op& op : m_saved)
                    Apply(op, 0);
                for (auto& [stage, texture] : m_savedTextures)
                    Sink().Texture(stage, texture);
                if (m_saveVertexShader)
                    Sink().VertexShader(m_savedVertexShader);
                if (m_savePixelShader)
                    Sink().PixelShader(m_savedPixelShader);
                ReleaseSaved();
            }

            void ReleaseSaved()
            {
                m_saving = false;
                m_saved.clear();
                for (auto& entry : m_savedTextures)
                    if (entry.second)
                        entry.second->Release();
                m_savedTextures.clear();
                if (m_savedVertexShader)
                    m_savedVertexShader->Release();
                if (m_savedPixelShader)
                    m_savedPixelShader->Release();
                m_savedVertexShader = nullptr;
                m_savedPixelShader = nullptr;
                m_saveVertexShader = m_savePixelShader = false;
            }

            bool BuildPass(const EffectSource::Pass& source, const std::string& fileName, PassRecord& pass,
                           std::string& error, std::string& log, bool& compiled);

            IDirect3DDevice9* m_device;
            EffectPool* m_pool;
            ID3DXEffectStateManager* m_manager = nullptr;
            std::vector<std::unique_ptr<Param>> m_params;
            std::vector<std::unique_ptr<TechniqueRecord>> m_techniques;
            TechniqueRecord* m_technique = nullptr;
            bool m_begun = false, m_inPass = false;
            PassRecord* m_pass = nullptr;
            std::vector<unsigned> m_textureVersions;   // per op of the current pass
            bool m_saving = false;
            std::vector<Op> m_saved;
            std::vector<std::pair<DWORD, IDirect3DBaseTexture9*>> m_savedTextures;
            bool m_saveVertexShader = false, m_savePixelShader = false;
            IDirect3DVertexShader9* m_savedVertexShader = nullptr;
            IDirect3DPixelShader9* m_savedPixelShader = nullptr;
        };

        std::string At(const std::string& fileName, int line)
        {
            return fileName + "(" + std::to_string(line) + "): ";
        }

        bool Effect::Build(const EffectSource::File& file, const std::string& fileName, std::string& error,
                           std::string& log)
        {
            UINT nextRegister = 0;
            for (const EffectSource::Parameter& declaration : file.parameters)
            {
                auto p = std::make_unique<Param>();
                if (declaration.shared && m_pool)
                {
                    p->value = m_pool->Share(declaration);
                    if (!p->value)
                    {
                        error = At(fileName, declaration.line) + "shared parameter '" + declaration.name +
                                "' has another type in the effect pool";
                        return false;
                    }
                }
                else
                    p->value = std::make_shared<ParamValue>(declaration);
                if (declaration.cls != ParamClass::Texture)
                {
                    const int rows = declaration.cls == ParamClass::Matrix ? declaration.rows : 1;
                    p->registers = UINT(std::max(declaration.elements, 1) * rows);
                    p->firstRegister = nextRegister;
                    if (p->registers > kRegisters - nextRegister)
                    {
                        error = At(fileName, declaration.line) + "parameter '" + declaration.name +
                                "' does not fit in the 256 constant registers";
                        return false;
                    }
                    nextRegister += p->registers;
                }
                m_params.push_back(std::move(p));
            }
            if (m_pool)
                for (const auto& p : m_params)
                    if (p->value->declaration.shared)
                        m_pool->AddHandle(HandleOf(p.get()), p->value.get());

            for (const EffectSource::Technique& source : file.techniques)
            {
                auto technique = std::make_unique<TechniqueRecord>();
                technique->name = source.name;
                for (const EffectSource::Pass& passSource : source.passes)
                {
                    technique->passes.emplace_back();
                    PassRecord& pass = technique->passes.back();
                    pass.name = passSource.name;
                    bool compiled = true;
                    std::string passLog;
                    const bool built = BuildPass(passSource, fileName, pass, error, passLog, compiled);
                    if (!compiled)
                    {
                        technique->valid = false;
                        log += At(fileName, passSource.line) + "technique '" + source.name + "', pass '" +
                               passSource.name + "' does not compile:\n" + passLog;
                    }
                    if (!built)
                    {
                        m_techniques.push_back(std::move(technique));
                        return false;
                    }
                }
                m_techniques.push_back(std::move(technique));
            }
            m_technique = m_techniques.front().get();
            return true;
        }

        bool Effect::BuildPass(const EffectSource::Pass& source, const std::string& fileName, PassRecord& pass,
                               std::string& error, std::string& log, bool& compiled)
        {
            const std::string* vertexSource = nullptr;
            const std::string* pixelSource = nullptr;
            std::vector<D3D9GLSampler> samplers;
            for (const EffectSource::StateAssignment& a : source.states)
            {
                const std::string at = At(fileName, a.line);
                EffectStates::Info info;
                if (!EffectStates::Find(a.state, info))
                {
                    error = at + "unknown state '" + a.state + "'";
                    return false;
                }
                const bool indexed = info.target == Target::Stage || info.target == Target::Sampler ||
                                     info.target == Target::Texture;
                if (!indexed && a.index != -1)
                {
                    error = at + "state '" + a.state + "' takes no index";
                    return false;
                }
                if (indexed && (a.index < 0 || DWORD(a.index) >= kStages))
                {
                    error = at + "state '" + a.state + "' needs an index from 0 to 7";
                    return false;
                }
                const bool isNull = a.kind == EffectSource::ValueKind::Identifier && strcasecmp(a.text.c_str(), "NULL") == 0;
                if (info.target == Target::VertexShader || info.target == Target::PixelShader)
                {
                    if (a.kind != EffectSource::ValueKind::Shader && !isNull)
                    {
                        error = at + "state '" + a.state + "' takes a glsl block or NULL";
                        return false;
                    }
                    const std::string* text = isNull ? nullptr : &a.text;
                    if (info.target == Target::VertexShader)
                        pass.setsVertexShader = true, vertexSource = text;
                    else
                        pass.setsPixelShader = true, pixelSource = text;
                    continue;
                }
                Op op{info.target, indexed ? DWORD(a.index) : 0, info.number, 0, nullptr};
                if (info.target == Target::Texture)
                {
                    if (!isNull)
                    {
                        for (const auto& p : m_params)
                            if (a.kind == EffectSource::ValueKind::Identifier && p->value->declaration.name == a.text &&
                                !IsNumeric(*p))
                                op.texture = p.get();
                        if (!op.texture)
                        {
                            error = at + "'" + (a.kind == EffectSource::ValueKind::Identifier ? a.text : a.state) +
                                    "' is not a texture parameter";
                            return false;
                        }
                        samplers.push_back(D3D9GLSampler{op.texture->value->declaration.name.c_str(), op.index});
                    }
                }
                else if (!EffectStates::Value(info, a, op.value, error))
                {
                    error = at + error;
                    return false;
                }
                pass.ops.push_back(op);
            }

            if (!vertexSource && !pixelSource)
                return true;
            std::vector<D3D9GLRegisters> registers;
            for (const auto& p : m_params)
                if (p->registers)
                    registers.push_back(D3D9GLRegisters{p->value->declaration.name.c_str(), p->firstRegister, p->registers});
            const HRESULT hr = D3D9GLCreateProgram(
                m_device, vertexSource ? vertexSource->c_str() : nullptr, pixelSource ? pixelSource->c_str() : nullptr,
                registers.data(), UINT(registers.size()), samplers.data(), UINT(samplers.size()), &pass.vertexShader,
                &pass.pixelShader, &log);
            if (FAILED(hr))
            {
                compiled = false;
                pass.vertexShader = nullptr;
                pass.pixelShader = nullptr;
                return true;
            }
            // The pass sets only the shaders it names; the program stands for both.
            if (!vertexSource)
            {
                pass.vertexShader->Release();
                pass.vertexShader = nullptr;
            }
            if (!pixelSource)
            {
                pass.pixelShader->Release();
                pass.pixelShader = nullptr;
            }
            return true;
        }

        void WriteErrors(const std::string& text, ID3DXBuffer** errors)
        {
            if (!errors)
                return;
            *errors = nullptr;
            if (text.empty() || FAILED(D3DXCreateBuffer(DWORD(text.size() + 1), errors)))
                return;
            std::memcpy((*errors)->GetBufferPointer(), text.c_str(), text.size() + 1);
        }

        HRESULT Create(IDirect3DDevice9* device, const std::string& text, const std::string& fileName,
                       const D3DXMACRO* defines, ID3DXInclude* include, ID3DXEffectPool* pool, ID3DXEffect** effect,
                       ID3DXBuffer** errors)
        {
            if (errors)
                *errors = nullptr;
            if (!device || !effect)
                return D3DERR_INVALIDCALL;
            *effect = nullptr;
            if (defines || include)
                return E_NOTIMPL;
            EffectSource::File file;
            try
            {
                file = EffectSource::Parse(text, fileName);
            }
            catch (const EffectSource::ParseError& e)
            {
                WriteErrors(std::string(e.what()) + "\n", errors);
                return D3DXERR_INVALIDDATA;
            }
            catch (const std::bad_alloc&)
            {
                return E_OUTOFMEMORY;
            }
            Effect* made = new Effect(device, static_cast<EffectPool*>(pool));
            std::string error, log;
            if (!made->Build(file, fileName, error, log))
            {
                made->Release();
                WriteErrors(log + error + "\n", errors);
                return D3DXERR_INVALIDDATA;
            }
            WriteErrors(log, errors);
            *effect = made;
            return D3D_OK;
        }
    }
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT bytes, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors)
{
    if (!data && bytes)
        return D3DERR_INVALIDCALL;
    const std::string text = data ? std::string(static_cast<const char*>(data), bytes) : std::string();
    return d3dx::Create(device, text, "memory", defines, include, pool, effect, errors);
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* path, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors)
{
    if (errors)
        *errors = nullptr;
    if (!path || !device || !effect)
        return D3DERR_INVALIDCALL;
    std::FILE* file = NativeFileOpen(path, "rb");
    if (!file)
    {
        d3dx::WriteErrors(std::string(path) + ": cannot open the effect file\n", errors);
        return D3DERR_NOTFOUND;
    }
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        d3dx::WriteErrors(std::string(path) + ": cannot read the effect file\n", errors);
        return D3DERR_NOTFOUND;
    }
    return d3dx::Create(device, text, path, defines, include, pool, effect, errors);
}
