/*
 * Chooses the sound director at construction, owns the contestant list and appends to it.
 */
#include "Agnostic/Model/GMRGameModelBase.h"

#include "Agnostic/Audio/QuietSoundDirector.h"
#include "Modules/Core/FAudioModuleService.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Agnostic/Model/GMRGameModel.h"

#include <utility>

GMRGameModelBase::GMRGameModelBase(FApplicationModule* owner) : m_owner(owner) {
    if (const FServiceUse<FAudioService> audio(FEngine::k_slotAudio); audio)
        m_soundDirector = std::make_unique<SoundDirector>(*audio, getService<FRandomService>(FEngine::k_slotRandom));
    else m_soundDirector = std::make_unique<QuietSoundDirector>();
}

GMRGameModelBase::~GMRGameModelBase() {
    // Ends the director before the contestants. Left to member order, the contestants, declared
    // later, would go first.
    m_soundDirector.reset();
    m_contestants.clear();
}

GSContestant& GMRGameModelBase::addContestantToList(std::int32_t seat, AvatarVisualRecord visual, std::int32_t type,
                                                    std::uint16_t hotKey) {
    // Gives null while the derived object is not yet built, so contestants must not be added from
    // this base's constructor.
    auto* derived = dynamic_cast<GMRGameModel*>(this);
    m_contestants.push_back(FSharedPtr<GSContestant>::wrap(new GSContestant(derived, seat, type, std::move(visual))));
    // Refers to the shared object, not the vector slot, so later additions do not invalidate it.
    GSContestant& added = *m_contestants.back();
    added.setHotKey(hotKey);
    return added;
}
