/*
 * Small helpers for the screens: switching screens through the application service or the
 * interactive host, setting an effect's end handler, and formatting money.
 */
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"

#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Modules/Core/FApplicationService.h"
#include "Utilities/FLog.h"

namespace startup {

void requestScreen(std::int32_t id) {
    if (const FServiceUse<FApplicationService> application(FEngine::k_slotApplication); application)
        application->setScreen(id);
}

std::int32_t nextScreenId() { return interactive::interactiveHost().nextScreenId(); }

void setNextScreenId(std::int32_t id) { interactive::interactiveHost().setNextScreenId(id); }

void handOverThroughLoading(std::int32_t nextId) {
    // Stored before the switch, so the loading screen finds the id when it asks for it.
    setNextScreenId(nextId);
    requestScreen(k_loadingScreen);
}

void logScreenUp(std::int32_t id) { F_LOG(Default) << "start-up screen " << id << " up"; }

void setEndHandler(FEffect2D& effect, const EndHandler& handler) {
    // Removing first keeps the handler registered once, however often this is called.
    effect.removeEndListener(handler);
    effect.addEndListener(handler);
}

std::string formatMoney(std::int64_t amount) {
    const bool negative = amount < 0;
    // The magnitude as unsigned: the most negative amount has no positive twin.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(amount) + 1 : static_cast<std::uint64_t>(amount);
    const std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one at i = 1
        // and i = 4, giving 1,234,567. The i > 0 test stops 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    // The sign precedes the dollar: -1500 gives -$1,500.
    return (negative ? "-$" : "$") + grouped;
}

}  // namespace startup
