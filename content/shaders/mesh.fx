// Models without bones: the colour map lit by the light colour below the model (DIFFUSE), shaded
// by the normal map's relief. The light comes over the camera: the frame's light direction is the
// way it travels, forwards and down from behind the game's camera. View-projection, camera,
// light direction, DIFFUSE and the two maps live in the effect pool with the level's "face" effect.

shared float4x4 ViewProjection : VIEWPROJECTION;
shared float4 CameraPos : CAMERAPOS;
shared float4 LightDir : LIGHTDIR;
shared float4 Diffuse : DIFFUSE = {1, 1, 1, 1};
shared texture ColorMap : COLORMAP;
shared texture NormalMap : NORMALMAP;
float4x4 World : WORLD;

technique NormalMapped
{
    pass P0
    {
        ZEnable = true;
        ZWriteEnable = true;
        CullMode = None;
        Texture[0] = ColorMap;
        Texture[1] = NormalMap;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        AddressU[1] = Wrap;
        AddressV[1] = Wrap;

        VertexShader = glsl {
            #version 130
            in vec3 POSITION;
            in vec3 NORMAL;
            in vec2 TEXCOORD0;
            in vec3 TANGENT;
            uniform mat4 ViewProjection;
            uniform mat4 World;
            uniform vec4 CameraPos;
            out vec2 uv;
            out vec3 normal;
            out vec3 tangent;
            out vec3 toEye;
            void main()
            {
                vec4 p = vec4(POSITION, 1.0) * World;
                normal = (vec4(NORMAL, 0.0) * World).xyz;
                tangent = (vec4(TANGENT, 0.0) * World).xyz;
                uv = TEXCOORD0;
                toEye = CameraPos.xyz - p.xyz;
                gl_Position = p * ViewProjection;
            }
        }
        PixelShader = glsl {
            #version 130
            uniform sampler2D ColorMap;
            uniform sampler2D NormalMap;
            uniform vec4 LightDir;
            uniform vec4 Diffuse;
            in vec2 uv;
            in vec3 normal;
            in vec3 tangent;
            in vec3 toEye;
            void main()
            {
                vec3 n = normalize(normal);
                vec3 t = tangent - n * dot(n, tangent);
                t = dot(t, t) > 1e-8 ? normalize(t) : vec3(0.0);
                vec3 b = cross(n, t);
                vec3 bump = texture(NormalMap, uv).rgb * 2.0 - 1.0;
                vec3 bumped = normalize(t * bump.x + b * bump.y + n * max(bump.z, 0.05));
                vec3 l = normalize(-LightDir.xyz);
                float lambert = max(dot(bumped, l), 0.0);
                float shine = pow(max(dot(reflect(-l, bumped), normalize(toEye)), 0.0), 16.0) * 0.2;
                vec3 light = Diffuse.rgb * 2.0;
                vec3 colour = texture(ColorMap, uv).rgb;
                gl_FragColor = vec4(colour * light * (0.4 + 0.6 * lambert) + light * shine, 1.0);
            }
        }
    }
}
