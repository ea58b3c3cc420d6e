// The generated models read by the engine's own .x loader: the hierarchy, the bone-box objects the
// game's loader collects, the skinned container, the materials and the animation sets.
#include "ContentFiles.h"

#include "RecordingDevice.h"
#include "XFileFixtures.h"

#include <cstring>

using namespace ContentFiles;

namespace
{
    // Collects the top-level objects of the bone-box template, as the game's loader does.
    class BoneBoxes : public ID3DXLoadUserData
    {
    public:
        // Objects of another type are answered with S_OK, not an error, so the load carries on
        // past them.
        HRESULT LoadTopLevelData(IDirectXFileData* data) override
        {
            const GUID* type = nullptr;
            if (FAILED(data->GetType(&type)) || std::memcmp(type, &XFixtures::kBoneBoxGuid, sizeof(GUID)) != 0)
                return S_OK;
            // The first GetName call, with no buffer, only asks for the length; the second fills a
            // string of that size.
            DWORD nameLength = 0;
            data->GetName(nullptr, &nameLength);
            std::string name(nameLength, '\0');
            data->GetName(name.data(), &nameLength);
            DWORD size = 0;
            void* bytes = nullptr;
            data->GetData(nullptr, &size, &bytes);
            // Going through c_str() ends the name at its first zero byte, so a terminator counted
            // in nameLength does not become part of the name and spoil the comparison with the
            // expected set.
            names.insert(name.c_str());
            // The set merges equal names but this list gains an entry for each object, so a box
            // that appears twice shows up as one size too many.
            sizes.push_back(size);
            return S_OK;
        }
        HRESULT LoadFrameChildData(D3DXFRAME*, IDirectXFileData*) override { return S_OK; }
        HRESULT LoadMeshChildData(D3DXMESHCONTAINER*, IDirectXFileData*) override { return S_OK; }

        std::set<std::string> names;
        std::vector<DWORD> sizes;
    };

    std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

    class ModelFiles : public TestSupport::RecordingDeviceTest
    {
    };

TEST_F(ModelFiles, CharactersLoadWithTheirBoxesSkinAndAnimationSets)
{
    REQUIRE_CONTENT();
    const std::set<std::string> boxNames = {"pelvis", "spine", "chest", "head", "r_hand", "r_forearm", "r_upperarm",
                                            "l_hand", "l_forearm", "l_upperarm", "r_foot", "r_calf", "r_thigh",
                                            "l_foot", "l_calf", "l_thigh"};
    const char* sets[] = {"idle", "run", "walk", "walkleft", "walkright", "jump", "block", "hithigh", "hitlow",
                          "death", "knockdown", "punch1", "punch2", "punch3", "punch4", "kick1", "kick2", "kick3",
                          "kick4"};
    for (const char* name : {"mainfem", "grunt", "male", "big_boss", "dawn"})
    {
        SCOPED_TRACE(name);
        // A fresh collector for each model keeps one character's boxes from counting for the next.
        // It is declared before the loader that receives its address, so it is destroyed after it.
        BoneBoxes boxes;
        XFixtures::Loaded x(device, Text(ReadData(std::string("models/") + name + ".x")), &boxes);
        ASSERT_EQ(x.result, D3D_OK);
        EXPECT_EQ(boxes.names, boxNames);
        // Checks the count and the sizes at once: exactly 16 objects of 28 bytes each.
        EXPECT_EQ(boxes.sizes, std::vector<DWORD>(boxNames.size(), 28u));
        ASSERT_EQ(x.allocator.containers.size(), 1u);
        const XFixtures::ContainerRecord& body = x.allocator.containers[0];
        EXPECT_TRUE(body.skinned);
        // The size is asserted first because the next line reads element 0.
        ASSERT_EQ(body.textures.size(), 1u);
        EXPECT_EQ(body.textures[0], std::string(name) + ".tga");
        ASSERT_NE(x.controller, nullptr);
        // With the count equal and each listed name found below, the file can hold no set beyond
        // these 19.
        EXPECT_EQ(size_t(x.controller->GetNumAnimationSets()), std::size(sets));
        for (const char* set : sets)
        {
            ID3DXAnimationSet* s = nullptr;
            ASSERT_EQ(x.controller->GetAnimationSetByName(set, &s), D3D_OK) << set;
            // Death must outlast the 1.36 s clamp; jump is held 0.08 s in.
            const double least = std::strcmp(set, "death") == 0 ? 1.36 : std::strcmp(set, "jump") == 0 ? 0.0799 : 0.0;
            // The limit of 0.0799 sits just under 0.08 to leave room for rounding in the stored
            // times. Sets other than death and jump need only a period above zero.
            EXPECT_GT(s->GetPeriod(), least) << set;
            // GetAnimationSetByName hands out a counted reference, which has to be given back on
            // each pass.
            s->Release();
        }
    }
}

TEST_F(ModelFiles, DecorationsLoadAsStaticMeshes)
{
    REQUIRE_CONTENT();
    // The column is read from the archive, whereas the statue is a loose file. The archive stays
    // in scope for as long as the entry found in it is used.
    std::vector<ZipEntry> archive = ReadZip(ReadData("data.qjv"));
    const ZipEntry* column = FindEntry(archive, "models/column.x");
    ASSERT_NE(column, nullptr);
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> textures;
    };
    const Case cases[] = {{"statue", Text(ReadData("models/statue.x")), {"statue.tga"}},
                          {"column", Text(column->data), {"column.tga", ""}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XFixtures::Loaded x(device, c.text);
        ASSERT_EQ(x.result, D3D_OK);
        // A static model has no animation, so the loader must leave the controller null; for the
        // characters the opposite is required.
        EXPECT_EQ(x.controller, nullptr);
        ASSERT_EQ(x.allocator.containers.size(), 1u);
        EXPECT_FALSE(x.allocator.containers[0].skinned);
        // The whole list is compared, so the number and order of the textures matter as well as
        // their names.
        EXPECT_EQ(x.allocator.containers[0].textures, c.textures);
    }
}
}  // namespace
