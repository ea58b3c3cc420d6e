// Effects: reading and writing parameter values.
#include "Effect.h"

#include <algorithm>
#include <cstring>

namespace d3dx
{
    // Copies raw 4-byte words into the parameter: floats for a float parameter, 32-bit integers
    // for other numeric ones. Fewer bytes than the parameter holds are accepted and leave the
    // remaining values as they were.
    HRESULT Effect::SetValue(D3DXHANDLE handle, const void* data, UINT bytes)
    {
        Param* p = FindParam(handle);
        if (!p || !data)
            return D3DERR_INVALIDCALL;
        ParamValue& v = *p->value;
        if (!IsNumeric(*p))
        {
            // For a texture, data points to a variable holding the interface pointer, not to the
            // texture, so the size must be exactly that of a pointer.
            if (bytes != sizeof(IDirect3DBaseTexture9*))
                return D3DERR_INVALIDCALL;
            IDirect3DBaseTexture9* texture;
            // Copying bytes puts no alignment demand on the caller's buffer.
            std::memcpy(&texture, data, sizeof texture);
            v.SetTexture(texture);
            return D3D_OK;
        }
        // Only whole words are taken, and no more than the parameter stores: with 16 values, 64
        // bytes pass, while 62 and 68 are refused.
        if (bytes % 4 != 0 || bytes / 4 > v.data.size())
            return D3DERR_INVALIDCALL;
        for (UINT i = 0; i < bytes / 4; ++i)
        {
            const unsigned char* word = static_cast<const unsigned char*>(data) + i * 4;
            if (v.declaration.base == ParamBase::Float)
                std::memcpy(&v.data[i], word, 4);
            else
            {
                // Numeric values are stored as floats whatever their declared type, so an integer
                // word 5 becomes 5.0 before Converted adapts it to the type.
                int32_t n;
                std::memcpy(&n, word, 4);
                v.data[i] = Converted(v.declaration.base, float(n));
            }
        }
        // The new version is what makes UploadConstants send the value again. A write that skips
        // this step would not reach the registers if the old value was already uploaded.
        ++v.version;
        return D3D_OK;
    }

    // The counterpart of SetValue, with the same size rules and word formats; reading changes no
    // version.
    HRESULT Effect::GetValue(D3DXHANDLE handle, void* data, UINT bytes)
    {
        Param* p = FindParam(handle);
        if (!p || !data)
            return D3DERR_INVALIDCALL;
        const ParamValue& v = *p->value;
        if (!IsNumeric(*p))
        {
            if (bytes != sizeof(IDirect3DBaseTexture9*))
                return D3DERR_INVALIDCALL;
            // The pointer handed out carries a reference that the caller has to release.
            IDirect3DBaseTexture9* texture = v.texture.NewReference();
            std::memcpy(data, &texture, sizeof texture);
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
                // The stored float goes back to an integer word, so 3.0 is returned as the integer
                // 3 and not as the bits of a float.
                const int32_t n = int32_t(v.data[i]);
                std::memcpy(word, &n, 4);
            }
        }
        return D3D_OK;
    }

    HRESULT Effect::GetBool(D3DXHANDLE handle, BOOL* value)
    {
        float f;
        // f has no value until GetScalar succeeds, so it is read only behind the SUCCEEDED test.
        const HRESULT hr = GetScalar(handle, value, f);
        if (SUCCEEDED(hr))
            *value = f != 0.0f;
        return hr;
    }

    HRESULT Effect::GetInt(D3DXHANDLE handle, INT* value)
    {
        float f;
        const HRESULT hr = GetScalar(handle, value, f);
        if (SUCCEEDED(hr))
            *value = INT(f);
        return hr;
    }

    HRESULT Effect::GetFloat(D3DXHANDLE handle, FLOAT* value)
    {
        float f;
        const HRESULT hr = GetScalar(handle, value, f);
        if (SUCCEEDED(hr))
            *value = f;
        return hr;
    }

    // count is a number of single floats, not of vectors or registers. Values are packed without
    // padding, so two vectors of 3 columns take 6 floats. A smaller count changes only the leading
    // values.
    HRESULT Effect::SetFloatArray(D3DXHANDLE handle, const FLOAT* values, UINT count)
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

    // Returns the stored floats as they are, also for integer and boolean parameters, in the same
    // packed order that SetFloatArray takes.
    HRESULT Effect::GetFloatArray(D3DXHANDLE handle, FLOAT* values, UINT count)
    {
        Param* p = FindParam(handle);
        if (!p || !values || !IsNumeric(*p) || count > p->value->data.size())
            return D3DERR_INVALIDCALL;
        std::copy_n(p->value->data.begin(), count, values);
        return D3D_OK;
    }

    // Writes only as many components as the parameter has columns: with 2 columns, x and y are
    // stored while z and w are ignored.
    HRESULT Effect::SetVector(D3DXHANDLE handle, const D3DXVECTOR4* vector)
    {
        Param* p = FindParam(handle);
        if (!p || !vector || !IsScalarOrVector(*p))
            return D3DERR_INVALIDCALL;
        ParamValue& v = *p->value;
        const float components[4] = {vector->x, vector->y, vector->z, vector->w};
        // The limit of 4 keeps the index inside the local components array.
        for (int i = 0; i < std::min(v.declaration.columns, 4); ++i)
            v.data[size_t(i)] = Converted(v.declaration.base, components[i]);
        ++v.version;
        return D3D_OK;
    }

    HRESULT Effect::GetVector(D3DXHANDLE handle, D3DXVECTOR4* vector)
    {
        Param* p = FindParam(handle);
        if (!p || !vector || !IsScalarOrVector(*p))
            return D3DERR_INVALIDCALL;
        const ParamValue& v = *p->value;
        // Components beyond the parameter's columns are returned as zero, so a stored (1, 2) reads
        // back as (1, 2, 0, 0).
        float components[4] = {0, 0, 0, 0};
        for (int i = 0; i < std::min(v.declaration.columns, 4); ++i)
            components[i] = v.data[size_t(i)];
        *vector = D3DXVECTOR4(components[0], components[1], components[2], components[3]);
        return D3D_OK;
    }

    HRESULT Effect::SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* matrix)
    {
        return SetMatrixArray(handle, matrix, 1);
    }

    // Reads the first matrix if the parameter is an array.
    HRESULT Effect::GetMatrix(D3DXHANDLE handle, D3DXMATRIX* matrix)
    {
        Param* p = FindParam(handle);
        if (!p || !matrix || p->value->declaration.cls != ParamClass::Matrix)
            return D3DERR_INVALIDCALL;
        const ParamValue& v = *p->value;
        // Clearing first gives defined zeros to the cells that a matrix smaller than 4x4 does not
        // fill.
        std::memset(static_cast<D3DMATRIX*>(matrix), 0, sizeof(D3DMATRIX));
        const int rows = v.declaration.rows, columns = v.declaration.columns;
        // Rows lie one after another with no padding. In a 3x3 matrix, row 1 column 2 is value 1 *
        // 3 + 2 = 5.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                matrix->m[r][c] = v.data[size_t(r * columns + c)];
        return D3D_OK;
    }

    // Stores the leading count matrices and leaves later array elements unchanged. Each source is
    // a full 4x4 matrix, from which only the declared rows and columns are taken.
    HRESULT Effect::SetMatrixArray(D3DXHANDLE handle, const D3DXMATRIX* matrices, UINT count)
    {
        Param* p = FindParam(handle);
        if (!p || !matrices || p->value->declaration.cls != ParamClass::Matrix)
            return D3DERR_INVALIDCALL;
        ParamValue& v = *p->value;
        const int rows = v.declaration.rows, columns = v.declaration.columns;
        // A parameter that is not an array still counts as one matrix, which is what lets
        // SetMatrix pass a count of 1.
        if (count > UINT(std::max(v.declaration.elements, 1)))
            return D3DERR_INVALIDCALL;
        for (UINT e = 0; e < count; ++e)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    v.data[size_t((int(e) * rows + r) * columns + c)] = matrices[e].m[r][c];
        ++v.version;
        return D3D_OK;
    }

    // Numeric parameters are refused. During a pass the new texture reaches the device only
    // through CommitChanges or the next BeginPass.
    HRESULT Effect::SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture)
    {
        Param* p = FindParam(handle);
        if (!p || IsNumeric(*p))
            return D3DERR_INVALIDCALL;
        p->value->SetTexture(texture);
        return D3D_OK;
    }

    HRESULT Effect::GetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9** texture)
    {
        Param* p = FindParam(handle);
        if (!p || !texture || IsNumeric(*p))
            return D3DERR_INVALIDCALL;
        *texture = p->value->texture.NewReference();
        return D3D_OK;
    }

    // Changes only the first value; the other components of a vector keep theirs.
    HRESULT Effect::SetScalar(D3DXHANDLE handle, float value)
    {
        Param* p = FindParam(handle);
        if (!p || !IsScalarOrVector(*p))
            return D3DERR_INVALIDCALL;
        p->value->data[0] = Converted(p->value->declaration.base, value);
        ++p->value->version;
        return D3D_OK;
    }
}
