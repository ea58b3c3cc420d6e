// The level's faces: the colour map lit by the face's lightmap, with the normal map's relief
// shaded along the frame's light direction. The seven parameters live in the effect pool, so the
// model effects made from the same pool see the values set here.

shared float4x4 ViewProjection : VIEWPROJECTION;
shared float4 CameraPos : CAMERAPOS;
shared float4 LightDir : LIGHTDIR;
shared float4 Diffuse : DIFFUSE = {1, 1, 1, 1};
shared texture ColorMap : COLORMAP;
shared texture LightMap : LIGHTMAP;
shared texture NormalMap : NORMALMAP;

technique LightmappedNormalMapped
{
    pass P0
    {
        ZEnable = true;
        ZWriteEnable = true;
        AlphaBlendEnable = false;
        Texture[0] = ColorMap;
        Texture[1] = LightMap;
        Texture[2] = NormalMap;
        AddressU[1] = Clamp;
        AddressV[1] = Clamp;
        AddressU[2] = Wrap;
        AddressV[2] = Wrap;

        VertexShader = glsl {
            #version 130
            in vec3 POSITION;
            in vec3 NORMAL;
            in vec2 TEXCOORD0;
            in vec2 TEXCOORD1;
            in vec3 TANGENT;
            uniform mat4 ViewProjection;
            uniform vec4 CameraPos;
            out vec2 colourUv;
            out vec2 lightUv;
            out vec3 normal;
            out vec3 tangent;
            out vec3 toEye;
            void main()
            {
                colourUv = TEXCOORD0;
                lightUv = TEXCOORD1;
                normal = NORMAL;
                tangent = TANGENT;
                toEye = CameraPos.xyz - POSITION;
                gl_Position = vec4(POSITION, 1.0) * ViewProjection;
            }
        }
        PixelShader = glsl {
            #version 130
            uniform sampler2D ColorMap;
            uniform sampler2D LightMap;
            uniform sampler2D NormalMap;
            uniform vec4 LightDir;
            in vec2 colourUv;
            in vec2 lightUv;
            in vec3 normal;
            in vec3 tangent;
            in vec3 toEye;
            void main()
            {
                vec3 n = normalize(normal);
                vec3 t = normalize(tangent - n * dot(n, tangent));
                vec3 b = cross(n, t);
                vec3 bump = texture(NormalMap, colourUv).rgb * 2.0 - 1.0;
                vec3 bumped = normalize(t * bump.x + b * bump.y + n * max(bump.z, 0.05));
                vec3 l = normalize(-LightDir.xyz);   // towards the light: it travels along LightDir

                // The relief: brighter where the bumped normal turns towards the light than the
                // flat face does, darker where it turns away.
                float relief = clamp(1.0 + 1.5 * (dot(bumped, l) - dot(n, l)), 0.35, 1.65);
                vec3 light = texture(LightMap, lightUv).rgb * 2.0;
                vec3 v = normalize(toEye);
                float shine = pow(max(dot(reflect(-l, bumped), v), 0.0), 24.0) * 0.25;

                vec3 colour = texture(ColorMap, colourUv).rgb;
                gl_FragColor = vec4(colour * light * relief + light * shine, 1.0);
            }
        }
    }
}
