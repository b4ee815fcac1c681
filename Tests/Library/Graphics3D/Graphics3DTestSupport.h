// Files of the 3D back end on disk for its readers, a clean resource manager per test, and the
// check that a reader fails with the format error naming its file.
#pragma once

#include "Graphics3D/GraphicsResourceManager.h"

#include "Support/TestEnvironment.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ImageFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace g3dtest {

class Graphics3DTest : public ::testing::Test {
protected:
    void SetUp() override { manager().clear(); }
    void TearDown() override {
        manager().clear();
        manager().m_uniqueCounter = 0;
        manager().m_basePath.clear();
    }

    static GraphicsResourceManager& manager() { return GraphicsResourceManager::instance(); }

    // Writes `bytes` as `name` in the test's folder; answers the full path.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = m_dir.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string path(const std::string& name) const { return (m_dir.path() / name).string(); }

    testsupport::TempDir m_dir;
};

// A test's folder that the resource manager reads from: the manager starts empty and is emptied
// and let go of the folder by close (the test's TearDown, before the device goes).
class ManagerFolder {
public:
    ManagerFolder() {
        manager().clear();
        manager().m_basePath = m_dir.path().string() + "/";
    }
    void close() {
        manager().clear();
        manager().m_basePath.clear();
        manager().m_uniqueCounter = 0;
    }
    static GraphicsResourceManager& manager() { return GraphicsResourceManager::instance(); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(m_dir.path() / name, std::ios::binary) << bytes;
    }
    // "red.mat" and "green.mat": two plain materials, lit mostly by the diffuse light.
    void writeRedAndGreenMaterials() const {
        MaterialRecord red, green;
        red.diffuse = {0.9f, 0.1f, 0.1f};
        red.ambient = {0.3f, 0.0f, 0.0f};
        green.diffuse = {0.1f, 0.8f, 0.2f};
        green.ambient = {0.0f, 0.2f, 0.0f};
        write("red.mat", writeMaterialRecord(red));
        write("green.mat", writeMaterialRecord(green));
    }

private:
    testsupport::TempDir m_dir;
};

// A 1x1 RGB PNG of that colour.
inline std::string tinyPng(std::uint8_t r = 255, std::uint8_t g = 255, std::uint8_t b = 255) {
    const std::uint8_t rgb[3] = {r, g, b};
    const std::vector<std::uint8_t> png = content::encodePngPixels(1, 1, 3, rgb);
    return {png.begin(), png.end()};
}

// The call raises the format error of the 3D back end, naming `name`.
inline void expectFormatError(const std::function<void()>& call, const std::string& name) {
    std::string shown;
    FErrorReporter::instance().resetForTest();
    FErrorReporter::instance().setMessageBoxForTest(
        [&shown](const std::string& text, const std::string&) { shown = text; });
    try {
        call();
        ADD_FAILURE() << "no format error for " << name;
    } catch (const FDebug::wruntime_error&) {
        EXPECT_NE(shown.find("Invalid graphics file"), std::string::npos) << shown;
        EXPECT_NE(shown.find(name), std::string::npos) << shown;
    }
    FErrorReporter::instance().setMessageBoxForTest({});
    FErrorReporter::instance().resetForTest();
}

}  // namespace g3dtest
