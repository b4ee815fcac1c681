// The game's asset-object factory: asset objects by record kind.
#include "Agnostic/Application/SceneObjectFactory.h"
#include "Audio/FMusicAsset.h"
#include "Audio/FSoundAsset.h"
#include "Graph/FButtonSkin.h"
#include "Graph/FDataAsset.h"
#include "Graph/FFont.h"
#include "Graph/FVideoAsset.h"
#include "Images/FImage.h"

#include <gtest/gtest.h>

#include <typeinfo>

// Asks the factory for an asset by record kind and checks the exact class it returns, then checks
// that kinds outside the table, such as the gap at 5 and the negative -1, give an empty reference.
TEST(SceneObjectFactory, MakesTheAssetOfEachRecordKind) {
    const struct {
        std::int16_t kind;
        const std::type_info* type;
    } kinds[] = {
        {0, &typeid(FDataAsset)},  {1, &typeid(FFont)},       {2, &typeid(FMusicAsset)}, {3, &typeid(FImage)},
        {4, &typeid(FSoundAsset)}, {6, &typeid(FButtonSkin)}, {7, &typeid(FVideoAsset)},
    };
    for (const auto& expected : kinds) {
        const FAssetRef asset = SceneObjectFactory::create(expected.kind);
        ASSERT_TRUE(asset) << expected.kind;
        // typeid on a dereferenced polymorphic object gives its runtime class, so a class derived
        // from the expected one would fail too.
        const FAsset& made = *asset;
        EXPECT_EQ(typeid(made), *expected.type) << expected.kind;
    }
    for (std::int16_t kind : {5, 8, -1, 100}) EXPECT_FALSE(SceneObjectFactory::create(kind)) << kind;
}
