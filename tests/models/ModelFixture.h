// The models on the recording device: a scene manager (for the effect pool, a level and drawing),
// the installed model effects, and small .x files the tests write.
#pragma once

#include "../scene/SceneFixture.h"
#include "XFileFixtures.h"

#include "models/Model.h"
#include "models/ModelData.h"

#include <fstream>
#include <sstream>
#include <string>

namespace ModelTest
{
    // A quad of two triangles in the plane z = 0 from (x0, y0) to (x1, y1), with normals unless
    // told otherwise, and the material list given (empty: none).
    inline std::string QuadMesh(const std::string& name, float x0, float y0, float x1, float y1,
                                const std::string& materials = "", bool normals = true)
    {
        std::ostringstream out;
        out << " Mesh " << name << " {\n 4; " << x0 << ";" << y0 << ";0;, " << x1 << ";" << y0 << ";0;, " << x1 << ";"
            << y1 << ";0;, " << x0 << ";" << y1 << ";0;;\n 2; 3;0,1,2;, 3;0,2,3;;\n";
        if (normals)
            out << " MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; }\n";
        out << " MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }\n";
        out << materials << " }\n";
        return out.str();
    }

    // A material in the file's syntax, with a texture file when one is named.
    inline std::string Material(const std::string& texture = "")
    {
        std::string m = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;";
        if (!texture.empty())
            m += " TextureFilename { \"" + texture + "\"; }";
        return m + " }";
    }

    inline std::string ReadSource(const std::string& relative)
    {
        std::ifstream in(std::string(VANDREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    class ModelFixture : public SceneTest::SceneFixture
    {
    protected:
        void SetUp() override
        {
            SceneTest::SceneFixture::SetUp();
            for (const char* effect : {"mesh", "skinnedmesh"})
            {
                const std::string text = ReadSource(std::string("content/shaders/") + effect + ".fx");
                ASSERT_FALSE(text.empty()) << effect;
                m_dir.Write(std::string("data/shaders/") + effect + ".fx", text);
            }
        }

        void TearDown() override
        {
            Vandrel::Cached<Vandrel::ModelData>::Clear();
            SceneTest::SceneFixture::TearDown();
        }

        // Writes a model file under its path and mounts the folder again.
        void WriteModel(const std::string& path, const std::string& body) { Write(path, XFixtures::XFile(body)); }

        static Vandrel::ModelData* Data(const char* name) { return Vandrel::Cached<Vandrel::ModelData>::Get(name, false); }
    };
}
