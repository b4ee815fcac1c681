/*
 * Checks the life of an asset, from its record header through loading, use and unloading, and the
 * choice of a loader for images. The fakes take the engine's file system and loader slots. A
 * numbered file's text is its own id and language, and TextLoader copies that text into the asset,
 * so m_text shows which file was loaded last. A header alone loads nothing; setting a language, a
 * use or ensureLoaded may, depending on the flags.
 */
#include "Images/FAsset.h"
#include "Images/FImage.h"
#include "Support/Engine/ArchiveTesting.h"
#include "Modules/Files/FFileModule.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/ScreenFileWriter.h"

#include <gtest/gtest.h>

#include <string>

using archivetest::expectEngineError;

namespace {

// A file system whose numbered files are the text "<id>,<language>".
class NumberedFiles final : public FEngineInterface, public FAssetFileSystem {
public:
    // Nothing passes this object to an asset; the slot given to the base class is how it is
    // reached.
    NumberedFiles() : FEngineInterface(FEngine::k_slotFileSystem) {}
    void openNumbered(const FInStreamPtr& holder, std::int32_t folder, std::int32_t sub) override {
        ++m_opens;
        // The stream outlives this call and reads from these bytes, so it is given the shared
        // pointer as well.
        const auto bytes =
            FSharedPtr<std::string>::wrap(new std::string(std::to_string(folder) + "," + std::to_string(sub)));
        moveResult(holder, FInStreamPtr::wrap(new FMemoryStreambuf(bytes->data(), bytes->size(), bytes)));
    }
    void open(const FInStreamPtr&, const FString&) override {}
    void openFile(const FInStreamPtr&, const FFile&) override {}
    FString recordName(const FFile&) override { return FString(); }
    FString numberedName(std::int32_t, std::int32_t) override { return m_name; }
    // Counts the numbered files opened, which lets a test show that no load was started.
    int m_opens = 0;
    // The image test changes this name to pick the extension an asset sees.
    FString m_name = u"file.bin";
};

// A loader that reads its asset's whole source as text.
class TextLoader final : public FEngineInterface, public FAssetLoaderInterface {
public:
    TextLoader() : FEngineInterface(FEngine::k_slotLoaderRawData) {}
    // Defined further down, because it needs the complete TextAsset.
    void decode(FAsset& asset) override;
    int m_decodes = 0;
};

class TextAsset final : public FAsset {
public:
    explicit TextAsset(TextLoader& loader) { setLoader(&loader); }
    // Leaves one letter per call, F for a full release and p for a partial one, so a test can
    // check both the kind and the number.
    void releaseData(bool full) override {
        m_text.clear();
        m_releases += full ? "F" : "p";
    }
    std::string m_text;
    std::string m_releases;
};

void TextLoader::decode(FAsset& asset) {
    ++m_decodes;
    // The source may still be opening, so its result is waited for. Reading goes on from the
    // stream's current position, so a reload gives the whole text only if the stream is back at
    // its start.
    FInStreambuf& in = *FAsyncResult::wait(asset.sourceStream());
    std::string text;
    for (std::int64_t i = in.remaining(); i > 0; --i) text.push_back(static_cast<char>(in.readU8()));
    // The cast is unchecked: this loader may be set only on a TextAsset.
    static_cast<TextAsset&>(asset).m_text = text;
}

// The record header of an asset: id 7, a name, the options.
std::string header(const std::string& name, std::vector<screenfile::AssetOption> options) {
    screenfile::ByteWriter out;
    out.s16(7).cstring(name).s16(static_cast<std::int32_t>(options.size()));
    // Each option takes four bytes: a 16-bit value, the flags and the policy.
    for (const auto& option : options) out.s16(option.value).u8(option.flags).u8(option.policy);
    return out.data();
}

class Assets : public EngineTest {
protected:
    // Reads the header only; the asset has its id and options afterwards, but no content.
    FSharedPtr<TextAsset> read(const std::string& bytes) {
        auto asset = FSharedPtr<TextAsset>::wrap(new TextAsset(m_loader));
        FMemoryStreambuf in(bytes.data(), bytes.size());
        asset->readRecordHeader(in);
        return asset;
    }
    FSharedPtr<TextAsset> read(std::uint8_t flags, std::uint8_t policy) {
        return read(header("a", {{0, flags, policy}}));
    }

    NumberedFiles m_files;
    TextLoader m_loader;
};

TEST_F(Assets, TheRecordHeaderKeepsTheLastOptionAndStateZero) {
    const auto none = read(header("picture", {}));
    EXPECT_EQ(none->fileId(), 7);
    EXPECT_EQ(none->loadState(), FAsset::k_stateClosed);
    EXPECT_FALSE(none->m_deferLoad || none->m_loadWhileUsed || none->m_keepSource || none->m_preload);
    EXPECT_EQ(none->unloadPolicy(), 0);

    // The options are not merged: the second one replaces the preload flag and the policy 2 of the
    // first.
    const auto two = read(header("picture", {{0, FAsset::k_flagPreload, 2}, {5, FAsset::k_flagDeferLoad, 1}}));
    EXPECT_TRUE(two->m_deferLoad);
    EXPECT_FALSE(two->m_preload);
    EXPECT_EQ(two->unloadPolicy(), 1);
}

TEST_F(Assets, ANameMayHold127BytesBeforeItsZero) {
    EXPECT_EQ(read(header(std::string(127, 'n'), {}))->fileId(), 7);
    // 128 letters with no zero after them reach the limit before the name ends. With 127, the
    // closing zero still fits.
    const std::string overlong = screenfile::ByteWriter().s16(7).bytes(std::string(128, 'n')).s16(0).data();
    const std::string what = expectEngineError([&] { read(overlong); }, "Invalid screen file (1)");
    EXPECT_EQ(what.rfind("Invalid screen file (1)", 0), 0u) << what;  // no header before it
    // The record stops after the name, so reading the option count runs out of bytes.
    expectEngineError([&] { read(screenfile::ByteWriter().s16(7).cstring("cut").data()); }, "No more bytes");
}

// What each combination of load flags does when the language arrives, at the first use and when
// the last use ends.
TEST_F(Assets, LoadFlagsAndUnloadPoliciesGiveTheirStates) {
    // One row per combination. A deferred asset stays closed until its first use and then stays
    // loaded. One loaded while used closes again afterwards. A preloaded one has its file in
    // memory but is not decoded, and goes back to that state after use.
    struct Case {
        std::uint8_t flags;
        std::uint8_t policy;
        FAsset::LoadState onLanguage;
        int decodesOnLanguage;
        FAsset::LoadState afterLastUse;
        // The letters TextAsset::releaseData has left by the end of the first use.
        std::string releases;
    } cases[] = {
        {0, 0, FAsset::k_stateLoaded, 1, FAsset::k_stateLoaded, ""},
        {FAsset::k_flagDeferLoad, 0, FAsset::k_stateClosed, 0, FAsset::k_stateLoaded, ""},
        {FAsset::k_flagLoadWhileUsed, 0, FAsset::k_stateClosed, 0, FAsset::k_stateClosed, "p"},
        {FAsset::k_flagPreload, 0, FAsset::k_stateInMemory, 0, FAsset::k_stateInMemory, "p"},
        {FAsset::k_flagKeepSource | FAsset::k_flagLoadWhileUsed, 0, FAsset::k_stateClosed, 0, FAsset::k_stateClosed,
         "p"},
        {0, FAsset::k_policyKeep, FAsset::k_stateLoaded, 1, FAsset::k_stateLoaded, ""},
        {0, FAsset::k_policyRelease, FAsset::k_stateLoaded, 1, FAsset::k_stateClosed, "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " policy " << int(c.policy));
        // The loader is shared by all the cases, so its count starts again for each one.
        m_loader.m_decodes = 0;
        const auto asset = read(c.flags, c.policy);
        asset->setLanguage(2);
        EXPECT_EQ(asset->loadState(), c.onLanguage);
        EXPECT_EQ(m_loader.m_decodes, c.decodesOnLanguage);

        asset->beginUse();
        EXPECT_EQ(asset->loadState(), FAsset::k_stateLoaded);
        EXPECT_EQ(asset->m_text, "7,2");
        EXPECT_FALSE(asset->m_deferLoad);
        asset->endUse();
        EXPECT_EQ(asset->loadState(), c.afterLastUse);
        EXPECT_EQ(asset->m_releases, c.releases);
        // Not the same as being loaded: with no use left this is false even for the rows that stay
        // in k_stateLoaded.
        EXPECT_FALSE(asset->isReady());

        asset->beginUse();  // in use again: loaded again, from the start of the file
        EXPECT_EQ(asset->m_text, "7,2");
        EXPECT_TRUE(asset->isLoaded());
    }
}

TEST_F(Assets, ANewLanguageReloadsAndTheSameLanguageDoesNothing) {
    const auto asset = read(FAsset::k_flagDeferLoad, 0);
    asset->setLanguage(1);
    asset->setLanguage(1);
    EXPECT_EQ(m_files.m_opens, 0);
    // Loads without counting a use.
    asset->ensureLoaded();
    EXPECT_EQ(asset->m_text, "7,1");
    asset->setLanguage(3);  // the deferral ended with the first load
    EXPECT_EQ(asset->m_text, "7,3");
    // A change of language releases the old content in full, once; the end of the last use
    // releases it only in part.
    EXPECT_EQ(asset->m_releases, "F");
}

TEST_F(Assets, AHeldAssetUnloadsWhenTheLastHoldEndsUnlessItIsUsedAgain) {
    const auto asset = read(0, FAsset::k_policyRelease);
    asset->setLanguage(0);
    asset->hold();
    asset->beginUse();
    asset->endUse();
    // The policy would release the asset here, but the hold puts that off.
    EXPECT_EQ(asset->loadState(), FAsset::k_stateLoaded);
    asset->beginUse();
    asset->unhold();  // used again: the pending unload is dropped
    EXPECT_EQ(asset->loadState(), FAsset::k_stateLoaded);

    asset->hold();
    asset->endUse();
    // This time neither a use nor a hold is left, so the unload that was put off takes place.
    asset->unhold();
    EXPECT_EQ(asset->loadState(), FAsset::k_stateClosed);
}

TEST_F(Assets, SetFileIdKeepsTheSourceAndLoadsLanguageZero) {
    auto asset = FSharedPtr<TextAsset>::wrap(new TextAsset(m_loader));
    EXPECT_EQ(asset->loadState(), FAsset::k_stateReleased);
    EXPECT_EQ(asset->language(), -1);
    asset->setFileId(12);
    // No language was set beforehand: giving the id selects language 0 and loads at once.
    EXPECT_EQ(asset->m_text, "12,0");
    EXPECT_TRUE(asset->m_keepSource);
    EXPECT_TRUE(asset->sourceStream());
    EXPECT_EQ(asset->fileName(), u"file.bin");
}

TEST_F(Assets, OwnerCountsDoNotLoad) {
    const auto asset = read(FAsset::k_flagLoadWhileUsed, 0);
    asset->setLanguage(0);
    // A use would load this asset, so staying closed shows that owners are counted apart from
    // uses.
    asset->addOwner();
    asset->addOwner();
    asset->removeOwner();
    EXPECT_EQ(asset->ownerCount(), 1);
    EXPECT_EQ(asset->loadState(), FAsset::k_stateClosed);
}

// A loader that only counts what it is given.
class CountingLoader final : public FEngineInterface, public FAssetLoaderInterface {
public:
    // The slot is a parameter so that one class can stand in for three loaders.
    explicit CountingLoader(FEngine::Slot slot) : FEngineInterface(slot) {}
    // Leaves the asset without content, which is why even the matched images have no pixels below.
    void decode(FAsset&) override { ++m_decodes; }
    int m_decodes = 0;
};

// The extension is compared exactly; an image no decoder reads (".ppm" included) loads empty
// instead of stopping the program.
TEST_F(Assets, ImagesChooseTheirLoaderByTheExactExtension) {
    CountingLoader png(FEngine::k_slotLoaderPng), jpeg(FEngine::k_slotLoaderJpeg), j32(FEngine::k_slotLoaderJ32);
    const struct {
        const char16_t* name;
        CountingLoader* loader;
    } cases[] = {{u"000/000005_0.png", &png}, {u"b.jpg", &jpeg},   {u"c.j32", &j32},    {u"a.PNG", nullptr},
                 {u"b.jpeg", nullptr},        {u"d.gif", nullptr}, {u"e.ppm", nullptr}, {u"noextension", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(FString(c.name).toUtf8());
        m_files.m_name = c.name;
        const auto image = FImageRef::wrap(new FImage());
        // The three counters run on through all the cases, so each case compares with its own
        // starting value.
        const int before = c.loader ? c.loader->m_decodes : 0;
        image->setFileId(5);
        // The cast moves the pointer to its interface base, as the image stores it; a null pointer
        // stays null.
        EXPECT_EQ(image->loader(), static_cast<FAssetLoaderInterface*>(c.loader));
        if (c.loader) {
            EXPECT_EQ(c.loader->m_decodes, before + 1);
        }
        EXPECT_TRUE(image->isLoaded());
        EXPECT_FALSE(image->hasPixels());
    }
    // Three matching names give three decodes, so no other name reached a loader.
    EXPECT_EQ(png.m_decodes + jpeg.m_decodes + j32.m_decodes, 3);
}

}  // namespace
