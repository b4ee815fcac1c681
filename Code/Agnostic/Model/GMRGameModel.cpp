#include "Agnostic/Model/GMRGameModel.h"

#include "Modules/Core/FAudioModuleService.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Utilities/FLog.h"

GMRGameModel::GMRGameModel(FApplicationModule& owner) : m_owner(owner), m_seatInput(std::make_unique<SeatInputMap>()) {
    if (auto* audio = getService<FAudioService>(FEngine::k_slotAudio))
        m_soundDirector = std::make_unique<SoundDirector>(*audio, getService<FRandomService>(FEngine::k_slotRandom));
}

GMRGameModel::~GMRGameModel() = default;

void GMRGameModel::loadUserData() {
    if (!m_userData.loadUserData()) F_LOG(Warn) << "the settings or the profile index could not be read";
}
