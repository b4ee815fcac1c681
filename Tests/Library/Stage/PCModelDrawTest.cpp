/*
 * Loads models through the stage engine on a test device and checks what that leaves behind:
 * vertex buffers, device state, single pixels and whole pictures. The fixture creates the device,
 * hands it to the engine and serves files from a map in memory; a helper stores a model there,
 * loads it and positions it. Some tests attach a directional light before drawing. Loaded
 * resources are recorded so that teardown can release them while their manager still exists.
 */
#include "StageDeviceTesting.h"
#include "StageModelTesting.h"
#include "Support/DeviceFixture.h"
#include "Stage/AGLight.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGSkin.h"
#include "Stage/PCEngine.h"
#include "Stage/PCModel.h"
#include "StageTesting.h"
#include "Support/GoldenImage.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace {

const std::string k_dir = "database/stage/sample/";

// A white directional light from the upper left front.
class Light : public AGLight {
public:
    void Load(AGMemBuffer&) override {}
    void apply() override {
        IDirect3DDevice9* device = PCContextManager::instance()->m_device;
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0.5f, -0.5f, 0.7f};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        // Lighting stays on after this call, so a draw that wants plain vertex colours has to
        // switch it off itself.
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_AMBIENT, 0x80808080u);
        ++applied;
    }
    int applied = 0;
};

class PCModelDraw : public d3d9test::DeviceTest {
protected:
    void SetUp() override {
        createDevice(64, 48);
        // The device must exist by now: the engine passes it to the context manager, which is
        // where the light's apply fetches it.
        m_engine.create(d3d9test::fakeWindow(), m_device, nullptr);
        for (auto& [path, bytes] : stageSampleFiles()) m_files[path] = bytes;
        for (auto& [path, bytes] : modelSampleFiles()) m_files[path] = bytes;
        // The view stays identity.
        const D3DMATRIX projection = stagetest::perspective60(64.0f / 48.0f);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF303840u, 1.0f, 0);
    }
    void TearDown() override {
        // Releasing needs the resource manager, which goes with the engine's shutdown. The device
        // goes last, because the models' vertex buffers were made on it.
        for (AGResource* r : m_loaded) AGResourceManager::instance()->release(r);
        m_engine.shutdown();
        DeviceTest::TearDown();
    }

    template <typename T>
    T* load(const std::string& name, ResourceKind kind) {
        // The cast is unchecked, so T has to match kind.
        auto* resource = static_cast<T*>(AGResourceManager::instance()->load(name, nullptr, kind));
        m_loaded.push_back(resource);
        return resource;
    }
    // The model of `bytes`, placed by `local`, visible and updated once.
    PCModel* place(const std::string& bytes, const AGMatrix& local) {
        // Calls share one file name, and tests place different models in turn, so each load has to
        // read the bytes anew.
        m_files["placed.mdl"] = bytes;
        auto* model = load<PCModel>("placed.mdl", ResourceKind::model);
        model->setVisible(true);
        model->update();
        // The placement is set after a first update and followed by another, so the model's last
        // update has seen it.
        model->m_local = local;
        model->update();
        return model;
    }

    PCEngine m_engine;
    stagetest::MemoryFiles m_memory;
    // Refers into m_memory, which therefore has to be declared, and so constructed, before it.
    std::map<std::string, std::string>& m_files = m_memory.files;
    std::vector<AGResource*> m_loaded;
    Light m_light;
};

// The declaration's elements as (stream, type, usage, usage index), without the end marker.
std::vector<std::array<int, 4>> elementsOf(IDirect3DVertexDeclaration9* declaration) {
    D3DVERTEXELEMENT9 elements[16];
    UINT count = 16;
    declaration->GetDeclaration(elements, &count);
    std::vector<std::array<int, 4>> out;
    // GetDeclaration counts the end marker too, so three elements come back as 4. Testing i + 1 <
    // count drops the marker, and a count of 0 does not wrap round as count - 1 would.
    for (UINT i = 0; i + 1 < count; ++i)
        out.push_back({elements[i].Stream, elements[i].Type, elements[i].Usage, elements[i].UsageIndex});
    return out;
}

std::vector<std::uint8_t> bytesOf(IDirect3DVertexBuffer9* buffer) {
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    void* data = nullptr;
    // Offset and size 0 lock the whole buffer. The pointer holds only until Unlock, hence the copy
    // before it.
    buffer->Lock(0, 0, &data, D3DLOCK_READONLY);
    std::vector<std::uint8_t> out(static_cast<const std::uint8_t*>(data),
                                  static_cast<const std::uint8_t*>(data) + desc.Size);
    buffer->Unlock();
    return out;
}

TEST_F(PCModelDraw, BuffersAndDeclarationFollowTheMesh) {
    const std::string plain = writeModel(boxModel({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu, k_dir + "floor.mat", 0));
    StageModel twoSets = boxModel({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu, k_dir + "floor.mat", 5);
    twoSets.geometry.colours.clear();
    twoSets.meshes[0].colourMap.clear();
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::array<int, 4>> elements;
        bool colours;
        int uvSets;
    } cases[] = {
        {"mode 0",
         plain,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
          {1, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},
          {2, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0}},
         true,
         0},
        {"mode 5 without colours",
         writeModel(twoSets),
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
          {2, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
          {3, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
          {4, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1}},
         false,
         2},
    };
    // Streams keep fixed numbers: without colours the normal stays on stream 2, and stream 1 is
    // left out, not filled by the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PCModel* model = place(c.bytes, AGMatrix{});
        auto& mesh = static_cast<PCMesh&>(*model->m_meshes[0]);
        ASSERT_NE(mesh.m_declaration, nullptr);
        EXPECT_EQ(elementsOf(mesh.m_declaration), c.elements);
        EXPECT_EQ(mesh.m_colours != nullptr, c.colours);
        EXPECT_EQ(mesh.m_uvSetCount, static_cast<std::uint32_t>(c.uvSets));
        // A box has four vertices of its own for each of its six faces, 24 in all, at three floats
        // or 12 bytes each: 288 bytes.
        EXPECT_EQ(mesh.m_positionSize, 24u * 12);
        if (c.uvSets == 2) {
            EXPECT_EQ(bytesOf(mesh.m_uvSets[0]), bytesOf(mesh.m_uvSets[1]));
        }
        ASSERT_NE(mesh.m_indexBuffer, nullptr);
    }
}

TEST_F(PCModelDraw, DrawingWithALightLeavesLightingOff) {
    PCModel* model = place(writeModel(boxModel({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu, k_dir + "floor.mat", 0)),
                           matrixFromRotation({}, {0, 0, 4}));
    model->m_light = &m_light;
    model->draw();
    EXPECT_EQ(m_light.applied, 1);
    // Both values start as the opposite of what is expected, so a query that wrote nothing would
    // fail the test.
    DWORD lighting = TRUE;
    m_device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));
    BOOL enabled = TRUE;
    m_device->GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(PCContextManager::instance()->m_contexts[k_contextLight], &m_light);
}

// A model without a light draws unlit, in its own colours, whether it comes first after the
// scene's light turned lighting on or after another model turned it off: two like boxes look
// alike.
TEST_F(PCModelDraw, AModelWithoutALightDrawsUnlitWhereverItIsInTheOrder) {
    const std::string box = writeModel(boxModel({0, 0, 0}, {1, 1, 1}, 0xFFE0A060u, k_dir + "floor.mat", 0));
    PCModel* first = place(box, matrixFromRotation({}, {-1.2f, 0, 4}));
    PCModel* second = place(box, matrixFromRotation({}, {1.2f, 0, 4}));
    m_light.apply();  // as the scene does before its models
    first->draw();
    second->draw();
    // The two columns mirror each other about the middle of a 64-pixel row (19 + 44 = 63). Unlit,
    // a face shows exactly the vertex colour 0xFFE0A060 without its alpha.
    EXPECT_EQ(pixel(19, 24), 0xE0A060u);
    EXPECT_EQ(pixel(44, 24), 0xE0A060u);
}

// Two boxes, a mesh each, textured white and blended by the opacity of their own materials: the
// left one opaque, the right one faint. All materials are updated before any mesh is drawn, yet
// the opaque box hides the background whatever its colour, and the faint one lets it through.
TEST_F(PCModelDraw, EachMeshIsDrawnWithItsOwnMaterial) {
    m_files["white.pic"] = writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 0), {{255, 255, 255}});
    for (const auto& [name, opacity] : {std::pair<std::string, float>{"opaque.mat", 1.0f}, {"faint.mat", 0.25f}}) {
        StageMaterial material;
        material.opacity = writeTrack({0}, floatValues({opacity}));
        material.textures = {{"white.pic", writeTrack({}, "")}};
        m_files[name] = writeMaterial(material);
    }
    const StageModel left = boxModel({-1.2f, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu, "opaque.mat", 1);
    const StageModel right = boxModel({1.2f, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu, "faint.mat", 1);
    StageModel both;
    StageGeometry& g = both.geometry;
    std::vector<std::uint16_t> indices[2];
    for (const StageModel* box : {&left, &right}) {
        // Taken before the insert: the left box starts at 0 and the right one at 24, so the right
        // box's index 0 becomes 24 in the shared arrays.
        const auto base = static_cast<std::uint16_t>(g.positions.size());
        g.positions.insert(g.positions.end(), box->geometry.positions.begin(), box->geometry.positions.end());
        g.normals.insert(g.normals.end(), box->geometry.normals.begin(), box->geometry.normals.end());
        g.uvs.insert(g.uvs.end(), box->geometry.uvs.begin(), box->geometry.uvs.end());
        for (std::uint16_t index : box->meshes[0].indices)
            indices[box == &right].push_back(static_cast<std::uint16_t>(base + index));
        both.materials.push_back(box->materials[0]);
    }
    // No vertex colours: the lit colour comes from the material, its alpha the opacity.
    for (auto& mesh : indices) both.meshes.push_back(wholeMesh(g, mesh, 1));
    PCModel* model = place(writeModel(both), matrixFromRotation({}, {0, 0, 4}));
    model->m_light = &m_light;

    std::uint32_t seen[2][2] = {};  // [background][box]
    for (const std::uint32_t background : {0xFF000000u, 0xFFFFFFFFu}) {
        // Clearing the depth as well keeps the first pass's depths from affecting the second.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        model->draw();
        // The background's lowest bit picks the row: 0 for 0xFF000000, 1 for 0xFFFFFFFF.
        seen[background & 1][0] = pixel(19, 24);
        seen[background & 1][1] = pixel(44, 24);
    }
    // A left box that was not drawn would show the two backgrounds and fail here; one drawn black
    // would fail the last check.
    EXPECT_EQ(seen[0][0], seen[1][0]);
    EXPECT_NE(seen[0][1], seen[1][1]);
    EXPECT_NE(seen[0][0], 0u);
}

// One box per shading mode 0 to 4, turned to show three faces, lit from the upper left.
TEST_F(PCModelDraw, ShadingModes) {
    const AGQuaternion turn = {0.2798f, 0.3647f, 0.1159f, 0.8806f};  // about 40 degrees on two axes
    // x runs through -4, -2, 0, 2 and 4 while y alternates between 1.2 and -1.2, which spreads the
    // five boxes over one picture.
    for (std::uint32_t mode = 0; mode <= 4; ++mode) {
        PCModel* model =
            place(writeModel(boxModel({0, 0, 0}, {1.4f, 1.4f, 1.4f}, 0xFFE0A060u, k_dir + "floor.mat", mode)),
                  matrixFromRotation(turn, {-4.0f + 2.0f * mode, mode % 2 ? -1.2f : 1.2f, 7}));
        model->m_light = &m_light;
        model->draw();
    }
    EXPECT_TRUE(d3d9test::matchesGolden(picture(), "Stage/model_shading_modes.png"));
}

// The figure bent by its skin: the bottom row on the root, the upper rows blended over the
// turned head bone.
TEST_F(PCModelDraw, SkinnedRewrite) {
    auto* skin = load<AGSkin>(k_dir + "figure.skn", ResourceKind::skin);
    skin->m_bones[0].m_position = {0, -1.5f, 0};
    skin->m_bones[2].m_rotation = {0, 0, 0.3826834f, 0.9238795f};  // 45 degrees about z
    skin->m_bones[2].m_position = {0.5f, 0, 0};
    PCModel* model = place(m_files[k_dir + "figure.mdl"], matrixFromRotation({}, {0, 0, 4}));
    model->m_skin = skin;
    // The skin is attached after the updates made while placing the model, so one more is needed
    // to write the bent positions to the vertex buffer.
    model->update();
    const auto& mesh = static_cast<PCMesh&>(*model->m_meshes[0]);
    const std::vector<std::uint8_t> positions = bytesOf(mesh.m_positions);
    AGVector3 top;
    // Vertex 7 begins at byte 84, at 12 bytes each. Its match with m_skinnedPositions shows that
    // the buffer received the bent positions.
    std::memcpy(&top, positions.data() + 7 * 12, 12);
    EXPECT_EQ(top, model->m_geometry.m_skinnedPositions[7]);
    model->draw();
    EXPECT_TRUE(d3d9test::matchesGolden(picture(), "Stage/model_skinned.png"));
}

}  // namespace
