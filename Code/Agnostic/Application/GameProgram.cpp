/*
 * Assembles and drives one run of the program. runGame builds the engine on its stack, has
 * createModules fill the module list, adds the application object last, starts everything and then
 * steps the main loop until it answers false. stopModules is reached only on that normal path; an
 * exception skips it and unwinds the engine instead. runApplication wraps the same run and turns
 * the outcome into an exit code.
 */
#include "Agnostic/Application/GameProgram.h"

#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Application/GMRGameModule.h"
#include "Agnostic/Screens/Layouts/ModuleScreenFolders.h"
#include "Audio/FAudioModule.h"
#include "Audio/FMusicAsset.h"
#include "Audio/FSoundLoader.h"
#include "Lobby/FKavroLobbyModule.h"
#include "Modules/Graphics/FAssetLoader.h"
#include "Modules/Core/FDebugLinkModule.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Graphics/FFontAssetLoader.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Graphics/FGraphDX9Module.h"
#include "Modules/Core/FIdleModule.h"
#include "Modules/Input/FInputModule.h"
#include "Modules/Core/FPlatformSpecificModuleWindows.h"
#include "Modules/Graphics/FPngModule.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Modules/Core/FTimerModule.h"
#include "Modules/Core/FValueModule.h"
#include "Modules/Files/FZLibModule.h"
#include "Modules/Files/FZipModule.h"
#include "Network/FNetworkModuleWindows.h"
#include "Network/FUpdateCheckModule.h"
#include "Stage/PCEngine.h"
#include "Utilities/FLog.h"
#include "Video/FVideoPlayers.h"
#include "World/Module/FKavroWorldModule.h"

#include <memory>

// Start groups run from low to high: FValueModule is added fifth, yet its group 0 starts ahead of
// the network module's group 7. The number after each line gives the position in the list, then
// the group.
void createModules(FEngine& engine, const FSharedPtr<FString>& commandLine) {
    // The order is fixed; start groups, not this order, decide when each module starts.
    installVideoPlayers();  // the video loaders' assets pick their players from these
    layouts::installModuleScreenFolders();  // the layouts load their folders through the screen module
    engine.addModule(new FNetworkModuleWindows);  // 1, group 7
    engine.addModule(new FZipModule);  // 2, group 11
    engine.addModule(new FTimerModule);  // 3, group 1
    auto* graphics = new FGraphDX9Module;  // 4, group 14
    // Ownership of the stage engine moves into the graphics module before that module is added, so
    // it is in place when group 14 starts.
    graphics->setStageEngine(std::make_unique<PCEngine>());
    engine.addModule(graphics);
    engine.addModule(new FValueModule);  // 5, group 0
    engine.addModule(new VideoAssetLoader(FEngine::k_slotLoaderVideo));  // 6, group 10
    engine.addModule(new FUpdateCheckModule(GameVersion()));  // 7, group 8
    engine.addModule(new AssetLoader);  // 8, group 9
    engine.addModule(new FAudioGWMusicModule);  // 9, group 9
    engine.addModule(new FInputModule);  // 10, group 19
    engine.addModule(new ImageAssetLoader(ImageAssetLoader::k_jpeg));  // 11, group 9
    engine.addModule(new FontAssetLoader());  // 12, group 9
    engine.addModule(new FKavroWorldModule(GameVersion()));  // 13, group 19
    engine.addModule(new FScreenModule);  // 14, group 15
    engine.addModule(new FZLibModule);  // 15, group 9
    engine.addModule(new FDebugLinkModule);  // 16, group 2
    engine.addModule(new ImageAssetLoader(ImageAssetLoader::k_png));  // 17, group 9
    // Same class as the sixth module, published under the second video slot; the constructor
    // argument is what tells the two apart.
    engine.addModule(new VideoAssetLoader(FEngine::k_slotLoaderVideo2));  // 18, group 10
    engine.addModule(new FPngModule);  // 19, group 2
    engine.addModule(new SoundLoader(SoundLoader::k_sample));  // 20, group 9
    engine.addModule(new ImageAssetLoader(ImageAssetLoader::k_j32));  // 21, group 9
    engine.addModule(new FAudioModule);  // 22, group 11
    engine.addModule(new FKavroLobbyModule);  // 23, group 19
    engine.addModule(new SoundLoader(SoundLoader::k_vorbis));  // 24, group 9
    engine.addModule(new FIdleModule);  // 25, group 3
    engine.addModule(new FPlatformSpecificModuleWindows);  // 26, group 3
    engine.addModule(new FProcessModule(commandLine));  // 27, group 13
    engine.addModule(new FRandomModule);  // 28, group 2
    engine.addModule(new FThreadPoolModule);  // 29, group 2
    engine.addModule(new FFileModule);  // 30, group 13
    engine.addModule(new GMRGameModule);  // 31, group 3
}

// The update check and the world module both take their version from here, so this literal is the
// one place to change it for them.
FSharedPtr<FString> GameVersion() { return makeSharedString(u"1.0.2"); }

void runGame(FSharedPtr<FString> commandLine) {
    FEngine engine;
    // The language is set before any module is constructed, so a module constructor can already
    // rely on it.
    setLanguageIndex(FEngine::readLanguage());
    createModules(engine, commandLine);
    // Group 22 lies above the highest group in createModules, 19, so the application finds the
    // other modules started.
    engine.addModule(new GMRApplication);  // start group 22, after every module
    engine.startModules();

    F_LOG(Module) << "main loop running";
    // If no main loop service is registered, the loop is skipped and the modules are stopped
    // straight away.
    if (FMainLoopService* loop = engine.service<FMainLoopService>(FEngine::k_slotMainLoop)) {
        while (loop->step(1)) {}
    }
    F_LOG(Module) << "main loop ended";
    engine.stopModules();
}

int runApplication(const FSharedPtr<FString>& commandLine) {
    try {
        runGame(commandLine);
        // Reached only when runGame returned normally, after stopModules.
        return 0;
    } catch (...) {
        // The error path has already shown the first error.
        return 1;
    }
}
