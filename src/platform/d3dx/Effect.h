// Inside D3DX: an effect, built from the effect language: parameters (some shared through the
// pool), techniques and passes; its files are Effect*.cpp, one per concern.
#pragma once

#include "EffectPool.h"
#include "EffectSource.h"
#include "EffectStates.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace d3dx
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
        ComRef<IDirect3DVertexShader9> vertexShader;
        ComRef<IDirect3DPixelShader9> pixelShader;
    };

    struct TechniqueRecord
    {
        std::string name;
        std::vector<PassRecord> passes;
        bool valid = true;
    };

    inline float Converted(ParamBase base, float f)
    {
        if (base == ParamBase::Int)
            return std::trunc(f);
        if (base == ParamBase::Bool)
            return f != 0.0f ? 1.0f : 0.0f;
        return f;
    }

    inline bool IsNumeric(const Param& p) { return p.value->declaration.cls != ParamClass::Texture; }
    inline bool IsScalarOrVector(const Param& p)
    {
        return p.value->declaration.cls == ParamClass::Scalar || p.value->declaration.cls == ParamClass::Vector;
    }

    class Effect final : public platform::ComObject<ID3DXEffect>
    {
    public:
        Effect(IDirect3DDevice9* device, EffectPool* pool) : m_device(ShareRef(device)), m_pool(ShareRef(pool)) {}

        // Builds the effect from its parsed file; false with the reason. Compiler logs of
        // techniques that failed go to log as well, without failing.
        bool Build(const EffectSource::File& file, const std::string& fileName, std::string& error,
                   std::string& log);

        HRESULT GetDevice(IDirect3DDevice9** device) override;
        HRESULT GetPool(ID3DXEffectPool** pool) override;
        D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override;
        D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) override;
        D3DXHANDLE GetTechnique(UINT index) override;
        D3DXHANDLE GetTechniqueByName(const char* name) override;

        HRESULT SetValue(D3DXHANDLE handle, const void* data, UINT bytes) override;
        HRESULT GetValue(D3DXHANDLE handle, void* data, UINT bytes) override;
        HRESULT SetBool(D3DXHANDLE handle, BOOL value) override { return SetScalar(handle, value ? 1.0f : 0.0f); }
        HRESULT SetInt(D3DXHANDLE handle, INT value) override { return SetScalar(handle, float(value)); }
        HRESULT SetFloat(D3DXHANDLE handle, FLOAT value) override { return SetScalar(handle, value); }
        HRESULT GetBool(D3DXHANDLE handle, BOOL* value) override;
        HRESULT GetInt(D3DXHANDLE handle, INT* value) override;
        HRESULT GetFloat(D3DXHANDLE handle, FLOAT* value) override;
        HRESULT SetFloatArray(D3DXHANDLE handle, const FLOAT* values, UINT count) override;
        HRESULT GetFloatArray(D3DXHANDLE handle, FLOAT* values, UINT count) override;
        HRESULT SetVector(D3DXHANDLE handle, const D3DXVECTOR4* vector) override;
        HRESULT GetVector(D3DXHANDLE handle, D3DXVECTOR4* vector) override;
        HRESULT SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* matrix) override;
        HRESULT GetMatrix(D3DXHANDLE handle, D3DXMATRIX* matrix) override;
        HRESULT SetMatrixArray(D3DXHANDLE handle, const D3DXMATRIX* matrices, UINT count) override;
        HRESULT SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture) override;
        HRESULT GetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9** texture) override;

        HRESULT SetStateManager(ID3DXEffectStateManager* manager) override;
        HRESULT GetStateManager(ID3DXEffectStateManager** manager) override;
        HRESULT SetTechnique(D3DXHANDLE handle) override;
        D3DXHANDLE GetCurrentTechnique() override { return HandleOf(m_technique); }
        HRESULT ValidateTechnique(D3DXHANDLE handle) override;
        HRESULT FindNextValidTechnique(D3DXHANDLE handle, D3DXHANDLE* next) override;

        HRESULT Begin(UINT* passes, DWORD flags) override;
        HRESULT BeginPass(UINT index) override;
        HRESULT CommitChanges() override;
        HRESULT EndPass() override;
        HRESULT Pass(UINT index) override;
        HRESULT End() override;

        // Programs belong to the GL context, which a reset keeps: nothing to release. An
        // effect begun when the device goes is ended without giving states back.
        HRESULT OnLostDevice() override;
        HRESULT OnResetDevice() override;

    private:
        ~Effect() override;

        template <typename T>
        static D3DXHANDLE HandleOf(T* record)
        {
            return reinterpret_cast<D3DXHANDLE>(record);
        }

        // A handle of this effect, or of another effect of the pool for a parameter this one
        // shares; null for anything else.
        Param* FindParam(D3DXHANDLE handle) const;
        TechniqueRecord* FindTechnique(D3DXHANDLE handle) const;
        HRESULT SetScalar(D3DXHANDLE handle, float value);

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

        StateSink Sink() const { return StateSink{m_manager.Get(), m_device.Get()}; }

        void Apply(const Op& op, size_t slot);

        // Every numeric parameter changed since it was last given to the device, when the
        // pass draws with a program.
        void UploadConstants();

        // What the technique's passes set, as the device holds it now.
        void SaveState(DWORD flags);
        void RestoreState();
        void ReleaseSaved();

        bool BuildPass(const EffectSource::Pass& source, const std::string& fileName, PassRecord& pass,
                       std::string& error, std::string& log, bool& compiled);

        ComRef<IDirect3DDevice9> m_device;
        ComRef<EffectPool> m_pool;
        ComRef<ID3DXEffectStateManager> m_manager;
        std::vector<std::unique_ptr<Param>> m_params;
        std::vector<std::unique_ptr<TechniqueRecord>> m_techniques;
        TechniqueRecord* m_technique = nullptr;
        bool m_begun = false, m_inPass = false;
        PassRecord* m_pass = nullptr;
        std::vector<unsigned> m_textureVersions;   // per op of the current pass
        bool m_saving = false;
        std::vector<Op> m_saved;
        std::vector<std::pair<DWORD, ComRef<IDirect3DBaseTexture9>>> m_savedTextures;
        bool m_saveVertexShader = false, m_savePixelShader = false;
        ComRef<IDirect3DVertexShader9> m_savedVertexShader;
        ComRef<IDirect3DPixelShader9> m_savedPixelShader;
    };
}
