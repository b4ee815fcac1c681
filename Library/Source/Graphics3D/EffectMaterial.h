// EffectMaterial (resource kind 8): a material record made into a device material and effect
// parameters. Loaded whole from a file (synchronously, or overlapped with completion in
// onReadDone) or from a package block; ready once its textures are.
#pragma once

#include "Graphics3D/MaterialBase.h"
#include "Graphics3D/StagedFileLoad.h"

#include "Direct3D9/D3D9.h"

class EffectMaterial : public MaterialBase, public StagedFileLoad {
public:
    void onReadDone(std::uint32_t error, std::uint32_t bytes) override;
    // Read and every texture ready: ready (the stream closed). A material without textures is
    // ready as soon as its record is read.
    bool isReady() override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    void loadFromFile(const std::string& name, bool asynchronous) override;

    // SetMaterial, the opacity (from the opacity track at the controller's value, or a running
    // fade), the effect's opacity and mix parameters, then every texture slot.
    void applyTextures(FEffectPool3DDX9& frame) override;

    D3DMATERIAL9 m_material{};

protected:
    void parseRecord(ResourceCursor& values) override;

private:
    void setMaterialColours();
};
