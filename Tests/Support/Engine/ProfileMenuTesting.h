// A concrete profile menu for tests and screenshots: the list shows the first twelve head icons
// of the pack, finishWizard answers what the test sets, and the hooks record what they were
// given.
#pragma once

#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Agnostic/Screens/Menus/ProfileMenuScreen.h"
#include "Modules/Graphics/FScreenFactory.h"

#include <vector>

namespace profilemenutest {

class TestProfileMenu final : public ProfileMenuScreen {
public:
    bool finishWizard() override {
        ++finishes;
        return finishAnswer;
    }
    void onAttitudeChosen(std::int32_t index) override { attitudes.push_back(index); }
    void onLookPicked(std::int32_t index, std::int32_t step) override {
        looks.push_back(index);
        ProfileMenuScreen::onLookPicked(index, step);
    }
    void onProfilePicked(std::int32_t index) override { profiles.push_back(index); }
    void onEditorItemPicked(std::int32_t index) override { items.push_back(index); }
    void onNameTabItemPicked(std::int32_t index) override { nameTabPicks.push_back(index); }
    void onPlayerPresetPicked(std::int32_t index) override { presets.push_back(index); }
    void showListPanel() override {
        showHeads();
        ProfileMenuScreen::showListPanel();
    }
    void showProfileManagement() override {
        showHeads();
        ProfileMenuScreen::showProfileManagement();
    }
    void showSlotChoice() override {
        showHeads();
        ProfileMenuScreen::showSlotChoice();
    }

    // Records entry `index` as chosen on tab `step`, as the main menu does for a player.
    void record(std::int32_t step, std::int32_t index) {
        m_pendingPick = {step, index};
        recordSelection();
    }

    // Entry i shows head icon i.
    void showHeads() {
        MenuListWidget* entries = list();
        if (!entries) return;
        for (std::size_t i = 0; i < entries->entries().size(); ++i)
            entries->entries()[i]->image()->setImageOnOwnerThread(interactive::imageOf(HeadIconSet::idHandle(i)),
                                                                  false);
        entries->setVisibleCount(MenuListWidget::k_entryCount);
    }

    bool finishAnswer = false;
    int finishes = 0;
    std::vector<std::int32_t> attitudes;
    std::vector<std::int32_t> looks;
    std::vector<std::int32_t> profiles;
    std::vector<std::int32_t> presets;
    std::vector<std::int32_t> items;
    std::vector<std::int32_t> nameTabPicks;
};

// Makes the test menu for one screen id.
class ProfileMenuScreens final : public FScreenFactory {
public:
    explicit ProfileMenuScreens(std::int32_t id) : m_id(id) {}
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != m_id) return {};
        built = new TestProfileMenu;
        return FSharedPtr<FScreenBase>::wrap(built);
    }
    TestProfileMenu* built = nullptr;

private:
    std::int32_t m_id;
};

}  // namespace profilemenutest
