// A profile's whole life over a folder whose file operations fail, one at a time and two in a
// run: every create, write, flush, rename, remove and read of the life is made to fail in turn,
// and then every pair of them, and each run is checked after a start with working files: every
// profile loads with contents it held from the last time its file agreed with it on (never older,
// never emptied but by its own delete, never another profile's), and the player was told of every
// failure that changed anything.
#include "Code/Agnostic/Model/UserDataTesting.h"
#include "Support/Engine/SaveFileTesting.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using savetesting::FaultyFiles;
using userdatatesting::FakeShow;

const FString k_root = u"mem/";
constexpr std::int32_t k_ann = 0;  // slots of the two profiles there before the life
constexpr std::int32_t k_bo = 1;
constexpr const char16_t* k_newName = u"DEE";

GSSaveSalts salts() { return {savetesting::k_salt1, savetesting::k_salt2}; }

template <class Object>
std::string rendered(Object object) {
    return renderSaveDocument([](FSerializer& s, void* o) { static_cast<Object*>(o)->serialize(s); }, &object);
}

// An empty slot as the game holds it: what else it holds is nobody's.
const std::string k_emptySlot = "(empty)";
// A file that a read finds missing or rejected.
const std::string k_noFile = "(none)";

// The files the user data consists of.
std::vector<FString> savedFiles() {
    std::vector<FString> names;
    for (std::int32_t i = 0; i < ProfileManager::k_slots; ++i)
        names.push_back(u"p" + FString::fromAscii(std::to_string(i)) + u".xml");
    names.push_back(u"profiles.xml");
    names.push_back(u"settings.xml");
    return names;
}

// What a run holds after a step: each slot, the index and the settings as the game holds them,
// then what a read of each file would find (its pair, or the pending pair that finishes it).
struct State {
    std::vector<std::string> memory;  // slots 0 to 11, the index, the settings
    std::vector<std::string> files;  // savedFiles() in order
    bool operator==(const State&) const = default;
};

// One run of the life, on its own folder and user data.
class Life {
public:
    struct Step {
        const char* name;
        std::function<void(Life&)> run;
        bool start = false;  // a start of the game's user data
        bool reload = false;  // a later load of it in the same run (a visit of the main menu)
    };
    static const std::vector<Step>& steps();

    explicit Life(std::map<FString, std::string> folder) { m_files.files() = std::move(folder); }

    // Runs the life with the operations of these numbers failing; after each step its state,
    // the count of operations so far and whether the player was told anything in it. While no
    // other operation has failed than in `same` (a run of the same life with fewer failures), the
    // state is the one that run had.
    void run(const std::set<long>& failing, const Life* same = nullptr) {
        m_files.arm(failing);
        FErrorReporter::instance().setMessageBoxForTest([this](const std::string&, const std::string&) { ++m_boxes; });
        struct Boxes {
            ~Boxes() { FErrorReporter::instance().setMessageBoxForTest({}); }
        } boxes;
        for (const Step& step : steps()) {
            m_boxes = 0;
            step.run(*this);
            const bool told = m_boxes > 0 || !m_data->worker().takeNotices().empty();
            const std::size_t index = m_states.size();
            const bool asBefore = same && m_files.failed().size() <= same->m_failedBy[index];
            m_states.push_back(asBefore ? same->m_states[index] : state());
            m_told.push_back(told);
            m_counts.push_back(m_files.count());
            m_failedBy.push_back(m_files.failed().size());
        }
    }

    // A start of the game's user data on the folder; then, as the game does once started,
    // notices wait for its message layer.
    void start() {
        m_data = std::make_unique<GMRUserData>(&m_show);
        m_data->worker().startWith(k_root, m_files, salts());
        m_data->loadUserData();
        m_data->worker().deferNotices();
    }
    GMRUserData& data() { return *m_data; }
    // A show of the current profile: the first comes after the show intro, which opens it; a
    // later one is the newest the profile has opened. Its end: won.
    void startShow() {
        GMRPlayerProfile* profile = current();
        if (!profile) return;
        if (profile->getSavedInformation() == 0) profile->incrementShowCounter();
        m_showNumber = profile->getSavedInformation() - 1;
        profile->m_resumingSavedShow = false;
    }
    void endShow() { m_data->recordShowEnd(m_showNumber, true, 1500 + 100 * m_showNumber); }
    ProfileManager& profiles() { return m_data->profileManager(); }
    GMRPlayerProfile* current() {
        GMRPlayerProfile* profile = profiles().getCurrentProfile();
        return profile && !profile->isEmptySlot() ? profile : nullptr;
    }

    State state() {
        State s;
        for (std::int32_t i = 0; i < ProfileManager::k_slots; ++i) {
            const GMRPlayerProfile& profile = *profiles().slot(i);
            s.memory.push_back(profile.isEmptySlot() ? k_emptySlot : rendered(profile));
        }
        s.memory.push_back(rendered(profiles()));
        s.memory.push_back(rendered(m_data->settings()));
        for (const FString& name : savedFiles()) s.files.push_back(readable(name));
        return s;
    }

    FaultyFiles& files() { return m_files; }
    const FaultyFiles& files() const { return m_files; }
    const std::vector<State>& states() const { return m_states; }
    const std::vector<bool>& told() const { return m_told; }
    const std::vector<long>& counts() const { return m_counts; }
    const std::vector<std::size_t>& failedBy() const { return m_failedBy; }

private:
    // What a read of the file finds, judged without touching the folder.
    std::string readable(const FString& name) {
        for (const FString& candidate : {name, FString(name + u".new")}) {
            const auto file = m_files.files().find(k_root + candidate);
            const auto check = m_files.files().find(k_root + candidate + u".crc");
            if (file == m_files.files().end() || check == m_files.files().end()) continue;
            const std::vector<std::uint8_t> digest = m_data->worker().digestOf(file->second);
            if (std::string(digest.begin(), digest.end()) != check->second) continue;
            const bool empty = file->second.find("<profileName>&lt;&gt;</profileName>") != std::string::npos;
            return empty ? k_emptySlot : file->second;
        }
        return k_noFile;
    }

    FaultyFiles m_files;
    FakeShow m_show;
    std::int32_t m_showNumber = 0;
    std::unique_ptr<GMRUserData> m_data;
    int m_boxes = 0;
    std::vector<State> m_states;
    std::vector<bool> m_told;
    std::vector<long> m_counts;
    std::vector<std::size_t> m_failedBy;  // failures by the end of each step
};

// The life, each step as the game's screens make it.
const std::vector<Life::Step>& Life::steps() {
    static const std::vector<Step> steps = {
        {"start", [](Life& life) { life.start(); }, true},
        {"the wizard's create",
         [](Life& life) {
             // A create that fails leaves the name entry up: the player presses Create again.
             ProfileManager& profiles = life.profiles();
             if (!profiles.createProfile(k_newName) && !profiles.createProfile(k_newName)) return;
             GMRPlayerProfile& profile = *profiles.getCurrentProfile();
             AvatarVisualRecord look = AvatarPreset::Girl1;
             look.m_name = k_newName;
             profile.getAvatarVisual() = look;
             profile.save();
             profiles.save();
         }},
        {"the show's start", [](Life& life) { life.startShow(); }},
        {"the show's end", [](Life& life) { life.endShow(); }},
        // The window is closed on the results: the game starts again.
        {"a restart on the results", [](Life& life) { life.start(); }, true},
        {"a menu visit", [](Life& life) { life.data().loadUserData(); }, false, true},
        {"the next show's start", [](Life& life) { life.startShow(); }},
        {"the next show's end", [](Life& life) { life.endShow(); }},
        {"leaving the show",
         [](Life& life) {
             life.data().settings().setCurrentQuestionId(7);
             life.data().settings().save();
             if (GMRPlayerProfile* profile = life.current()) profile->captureShowState(false);
         }},
        {"the menu after the show", [](Life& life) { life.data().loadUserData(); }, false, true},
        {"Edit look's Done",
         [](Life& life) {
             GMRPlayerProfile* profile = life.current();
             if (!profile) return;
             AvatarVisualRecord look = AvatarPreset::Guy2;
             look.m_name = profile->getAvatarVisual().m_name;
             profile->getAvatarVisual() = look;
             profile->save();
         }},
        {"a delete",
         [](Life& life) {
             // The new profile is deleted; when it was never made, nothing is.
             GMRPlayerProfile* profile = life.current();
             if (!profile || profile->getProfileName() != k_newName) return;
             profile->resetUnlockedOutfits();
             for (auto& [show, record] : profile->m_show)
                 if (record) record->m_showHighScore = 0;
             profile->reset();
             life.profiles().selectSlot(life.profiles().findNthUsedSlot(0));
         }},
        {"a last restart", [](Life& life) { life.start(); }, true},
    };
    return steps;
}

class ProfileFaults : public testing::Test {
protected:
    ProfileFaults() {
        FLogHooks::setSink([](const std::string&) {});
        // The folder the life starts from: a first start, then two profiles with shows behind
        // them, the first current.
        Life setup({});
        setup.start();
        ProfileManager& profiles = setup.profiles();
        for (const char16_t* name : {u"ANN", u"BO"}) {
            EXPECT_TRUE(profiles.createProfile(name));
            GMRPlayerProfile& profile = *profiles.getCurrentProfile();
            profile.getAvatarVisual() = AvatarPreset::Guy1;
            profile.getAvatarVisual().m_name = name;
            profile.incrementShowCounter();
            profile.storeShowRecord(0, 700, true);
            EXPECT_TRUE(profile.save());
        }
        profiles.slot(k_ann)->incrementShowCounter();
        profiles.selectSlot(k_ann);
        setup.data().settings().m_musicVolume = 40;
        EXPECT_TRUE(setup.data().settings().save());
        m_folder = setup.files().files();
        m_reference = std::make_unique<Life>(m_folder);
        m_reference->run({});
    }
    ~ProfileFaults() override { FLogHooks::setSink(nullptr); }

    // The check of one run; empty when it holds, else what went wrong.
    std::string check(Life& life, const Life* single) {
        std::ostringstream problems;
        const Life& reference = *m_reference;
        const std::size_t stepCount = Life::steps().size();
        const auto stepOf = [&](long number) {
            std::size_t step = 0;
            while (step + 1 < stepCount && life.counts()[step] < number) ++step;
            return step;
        };
        // Told: from the step of a failure on, the run differs from the run without it only once
        // the player has been told.
        const std::vector<FaultyFiles::Failure>& failed = life.files().failed();
        for (std::size_t k = 0; k < failed.size(); ++k) {
            const Life& without = k == 0 || !single ? reference : *single;
            bool told = false;
            for (std::size_t step = stepOf(failed[k].number); step < stepCount; ++step) {
                told = told || life.told()[step];
                if (!told && !(life.states()[step] == without.states()[step]))
                    problems << "a failure changed '" << Life::steps()[step].name << "' and nothing was told\n";
            }
        }

        // A later load never changes a profile in play: what the game holds is the newest.
        for (std::size_t step = 1; step < stepCount; ++step) {
            if (!Life::steps()[step].reload) continue;
            for (std::int32_t i = 0; i < ProfileManager::k_slots; ++i) {
                const std::string& before = life.states()[step - 1].memory[static_cast<std::size_t>(i)];
                if (before != k_emptySlot && life.states()[step].memory[static_cast<std::size_t>(i)] != before)
                    problems << "'" << Life::steps()[step].name << "' changed profile " << i << " in play\n";
            }
        }
        // Each start of the life whose files all worked, and one more after the life.
        for (std::size_t step = 1; step < stepCount; ++step)
            if (Life::steps()[step].start && life.failedBy()[step] == life.failedBy()[step - 1])
                checkLoad(life, life.states()[step], step - 1, Life::steps()[step].name, problems);
        Life after(life.files().files());
        after.start();
        checkLoad(life, after.state(), stepCount - 1, "a start after the life", problems);
        ProfileManager& profiles = after.profiles();
        if (profiles.countUsedProfiles() > 0 && !profiles.isSlotUsed(profiles.m_currentProfileId))
            problems << "the current profile is an empty slot\n";
        for (std::int32_t slot : {k_ann, k_bo})
            if (!profiles.isSlotUsed(slot)) problems << "profile " << slot << " is gone\n";
        return problems.str();
    }

    // A start with working files after step `before` of the life: each record loads as the game
    // held it after the last step whose end found its file holding what the game held, or after a
    // later step. It loads empty only after a step that left it empty with its file empty (or
    // none), or emptied as in the life without failures (a delete whose save failed): not a slot
    // merely out of play while its file holds a profile.
    void checkLoad(const Life& life, const State& loaded, std::size_t before, const char* start,
                   std::ostringstream& problems) {
        const Life& reference = *m_reference;
        for (std::size_t i = 0; i < loaded.memory.size(); ++i) {
            if (i == ProfileManager::k_slots) continue;  // the index: it names a used slot, checked by the caller
            const auto memoryAt = [&](std::size_t step) -> const std::string& { return life.states()[step].memory[i]; };
            long synced = -1;
            for (std::size_t step = 0; step <= before; ++step)
                if (life.states()[step].files[i] == memoryAt(step)) synced = static_cast<long>(step);
            bool found = false;
            const std::string& initial = reference.states().front().memory[i];  // as in the folder
            for (long step = synced; step <= static_cast<long>(before) && !found; ++step) {
                const std::string& held = step < 0 ? initial : memoryAt(static_cast<std::size_t>(step));
                if (loaded.memory[i] == k_emptySlot) {
                    const auto at = static_cast<std::size_t>(std::max(step, 0L));
                    const std::string& file = (step < 0 ? reference : life).states()[at].files[i];
                    found = held == k_emptySlot && (file == k_emptySlot || file == k_noFile ||
                                                    reference.states()[at].memory[i] == k_emptySlot);
                } else {
                    found = held == loaded.memory[i];
                }
            }
            if (!found)
                problems << "at '" << start << "' record " << i << " loads as none it held since its last save\n";
        }
    }

    // What the failures of a run were, for its report.
    static std::string describe(const Life& life) {
        static const char* const k_ops[] = {"create", "write", "flush", "rename", "remove", "read"};
        std::ostringstream text;
        for (const FaultyFiles::Failure& failure : life.files().failed()) {
            std::size_t step = 0;
            while (step + 1 < life.counts().size() && life.counts()[step] < failure.number) ++step;
            text << "operation " << failure.number << " (" << k_ops[static_cast<int>(failure.op)] << " "
                 << failure.path.toUtf8() << ", in '" << Life::steps()[step].name << "') ";
        }
        return text.str();
    }

    std::map<FString, std::string> m_folder;
    std::unique_ptr<Life> m_reference;
};

// Every single failure of the life, and every pair of failures in one run whose second failure
// comes in the step of the first or in the next one (every pair of the whole life would take
// minutes). Under a sanitizer the pairs are those whose second failure is one of the next few
// operations in the same step.
TEST_F(ProfileFaults, EveryFailureAndEveryPairKeepsEveryProfileAndIsTold) {
    const long total = m_reference->counts().back();
    ASSERT_GT(total, 100);
    std::size_t failures = 0;
    long runs = 0;
    for (long first = 1; first <= total; ++first) {
        Life single(m_folder);
        single.run({first}, m_reference.get());
        ++runs;
        if (const std::string problems = check(single, nullptr); !problems.empty()) {
            ADD_FAILURE() << describe(single) << "\n" << problems;
            if (++failures > 20) return;
        }
        std::size_t step = 0;
        while (single.counts()[step] < first) ++step;
        // The next step with operations of its own.
        std::size_t last = step;
        if (!testsupport::k_underSanitizer)
            while (last + 1 < single.counts().size() && single.counts()[++last] == single.counts()[step]) {}
        const long reach =
            testsupport::k_underSanitizer ? std::min(single.counts()[last], first + 6) : single.counts()[last];
        for (long second = first + 1; second <= reach; ++second) {
            Life pair(m_folder);
            pair.run({first, second}, &single);
            ++runs;
            if (const std::string problems = check(pair, &single); !problems.empty()) {
                ADD_FAILURE() << describe(pair) << "\n" << problems;
                if (++failures > 20) return;
            }
        }
    }
    std::printf("%ld operations, %ld runs; operations by step:", total, runs);
    for (long count : m_reference->counts()) std::printf(" %ld", count);
    std::printf("\n");
}

}  // namespace
