// A profile's whole life over a folder whose file operations fail, one at a time and two in a
// run: every create, write, flush, rename, remove and read of the life is made to fail in turn,
// and then every pair of them, and each run is checked after a start with working files: every
// profile loads with contents it held from the last time its file agreed with it on (never older,
// never emptied but by its own delete, never another profile's), every profile is listed once,
// and the player was told of every failure that changed anything, each notice once. The life is
// lived twice: on a sound folder, and with files that are damaged and cannot be moved aside
// (held) while their profiles are in play. And a kill at each file operation of a first start and
// of a profile's creation, then a start on what is on disk.
#include "Code/Agnostic/Model/UserDataTesting.h"
#include "Support/Engine/SaveFileTesting.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using savetesting::FaultyFiles;
using userdatatesting::FakeShow;

const FString k_root = u"mem/";
// The profiles there before the life, in slots 0, 1 and 2; the first is current.
const std::vector<std::string> k_oldNames = {"ANN", "BO", "CY"};  // the held life's three; the sound life's two
constexpr const char16_t* k_newName = u"DEE";
constexpr const char16_t* k_laterName = u"EVA";
// What the wizard's create unlocks (prize list 0 of the look's gender).
const GSPrizeList k_firstPrizes = {{false, 4, 1}, {false, 2, 3}};

GSSaveSalts salts() { return {savetesting::k_salt1, savetesting::k_salt2}; }

template <class Object>
std::string rendered(Object object) {
    return renderSaveDocument([](FSerializer& s, void* o) { static_cast<Object*>(o)->serialize(s); }, &object);
}

// An empty slot as the game holds it: what else it holds is nobody's.
const std::string k_emptySlot = "(empty)";
// A file that a read finds missing or rejected.
const std::string k_noFile = "(none)";

// The name a rendered profile holds.
std::string nameOf(const std::string& rendered) {
    const std::size_t from = rendered.find("<profileName>");
    const std::size_t to = rendered.find("</profileName>");
    return from == std::string::npos || to == std::string::npos ? std::string()
                                                                : rendered.substr(from + 13, to - from - 13);
}

// A rendered profile without the file it records: the same profile in another slot.
std::string withoutFile(std::string rendered) {
    const std::size_t from = rendered.find("<file>");
    const std::size_t to = rendered.find("</file>");
    if (from != std::string::npos && to != std::string::npos) rendered.erase(from, to + 7 - from);
    return rendered;
}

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
    // The same as the player meets it, now and at the next start: an empty slot whose file is
    // empty, missing or rejected lists nothing either way, and the index's records of profiles
    // that left held files are the game's own.
    bool looksLike(const State& other) const {
        const auto blank = [](const std::string& file) { return file == k_emptySlot || file == k_noFile; };
        for (std::size_t i = 0; i < files.size(); ++i) {
            const bool index = i == ProfileManager::k_slots;
            if (index ? withoutRecords(memory[i]) != withoutRecords(other.memory[i]) : memory[i] != other.memory[i])
                return false;
            const bool emptySlot = i < ProfileManager::k_slots && memory[i] == k_emptySlot;
            if (index ? withoutRecords(files[i]) == withoutRecords(other.files[i]) : files[i] == other.files[i])
                continue;
            if (!(emptySlot && blank(files[i]) && blank(other.files[i]))) return false;
        }
        return true;
    }
    static std::string withoutRecords(std::string index) {
        const std::size_t from = index.find("<Profiles");
        const std::size_t open = index.find("</Profiles>");
        if (from == std::string::npos) return index;
        index.erase(from, open == std::string::npos ? index.find("/>", from) + 2 - from : open + 11 - from);
        return index;
    }
};

// One run of the life, on its own folder and user data.
class Life {
public:
    struct Step {
        const char* name;
        std::function<void(Life&)> run;
        bool start = false;  // a start of the game's user data
        bool reload = false;  // a later load of it in the same run (a visit of the main menu)
        bool damages = false;  // damages files (a profile out of play then may be lost with them)
    };
    // The life on a sound folder; the life whose old profiles' files are damaged and held.
    static const std::vector<Step>& soundLife();
    static const std::vector<Step>& heldLife();

    Life(const std::vector<Step>& steps, std::map<FString, std::string> folder) : m_steps(&steps) {
        m_files.files() = std::move(folder);
    }
    const std::vector<Step>& steps() const { return *m_steps; }

    // Runs the life with the operations of these numbers failing; after each step its state,
    // the count of operations so far and whether the player was told anything in it. While no
    // other operation has failed than in `same` (a run of the same life with fewer failures), the
    // state is the one that run had; and once every failure has come, a start on what `same` had
    // on disk there (a start holds nothing from before it but the disk) goes on as `same` did.
    void run(const std::set<long>& failing, const Life* same = nullptr) {
        m_files.arm(failing);
        FErrorReporter::instance().setMessageBoxForTest(
            [this](const std::string& text, const std::string&) { m_texts.push_back(text); });
        struct Boxes {
            ~Boxes() { FErrorReporter::instance().setMessageBoxForTest({}); }
        } boxes;
        for (const Step& step : steps()) {
            if (step.start) {
                m_before[m_states.size()] = {m_files.files(), m_files.pinned(), m_undamaged, m_showNumber};
                const auto sameBefore = same ? same->m_before.find(m_states.size()) : m_before.end();
                if (same && !m_states.empty() && m_files.failed().size() == failing.size() &&
                    sameBefore != same->m_before.end() && sameBefore->second == m_before.at(m_states.size())) {
                    goOnAs(*same);
                    return;
                }
            }
            m_texts.clear();
            step.run(*this);
            for (const FString& notice : m_data->worker().takeNotices()) m_texts.push_back(notice.toUtf8());
            const std::size_t index = m_states.size();
            const bool asBefore = same && m_files.failed().size() <= same->m_failedBy[index];
            m_states.push_back(asBefore ? same->m_states[index] : state());
            m_told.push_back(!m_texts.empty());
            m_notices.push_back(m_texts);
            m_counts.push_back(m_files.count());
            m_failedBy.push_back(m_files.failed().size());
        }
    }

    // The rest of the life as `same` lived it from the step reached.
    void goOnAs(const Life& same) {
        const std::size_t from = m_states.size();
        for (std::size_t step = from; step < same.m_states.size(); ++step) {
            m_states.push_back(same.m_states[step]);
            m_told.push_back(same.m_told[step]);
            m_notices.push_back(same.m_notices[step]);
            m_counts.push_back(m_files.count() + same.m_counts[step] - same.m_counts[from - 1]);
            m_failedBy.push_back(m_files.failed().size());
        }
        for (const auto& [step, before] : same.m_before)
            if (step > from) m_before[step] = before;
        m_files.files() = same.m_files.files();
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

    // A profile's file is damaged (a byte added) and cannot be moved; its bytes before are kept.
    void damage(const FString& name) {
        std::string& bytes = m_files.files()[k_root + name];
        m_undamaged[name] = bytes;
        bytes += " ";
        m_files.pin(k_root + name);
    }
    // The player puts the file back as it was, removes it, or frees it to be moved.
    void restore(const FString& name) {
        m_files.files()[k_root + name] = m_undamaged[name];
        m_files.unpin(k_root + name);
    }
    void removeFile(const FString& name) {
        m_files.files().erase(k_root + name);
        m_files.files().erase(k_root + name + u".crc");
        m_files.unpin(k_root + name);
    }
    void unpin(const FString& name) { m_files.unpin(k_root + name); }
    // The wizard's create, pressed again when it fails (the name entry stays up), then the index.
    void create(const char16_t* name) {
        if (!profiles().createProfile(name, AvatarPreset::Girl1, k_firstPrizes) &&
            !profiles().createProfile(name, AvatarPreset::Girl1, k_firstPrizes))
            return;
        profiles().save();
    }

    FaultyFiles& files() { return m_files; }
    const FaultyFiles& files() const { return m_files; }
    const std::vector<State>& states() const { return m_states; }
    const std::vector<bool>& told() const { return m_told; }
    // The texts told in each step.
    const std::vector<std::vector<std::string>>& notices() const { return m_notices; }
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

    const std::vector<Step>* m_steps;
    FaultyFiles m_files;
    FakeShow m_show;
    std::int32_t m_showNumber = 0;
    std::unique_ptr<GMRUserData> m_data;
    std::map<FString, std::string> m_undamaged;
    // What a start step found: all that the life carries across a start.
    struct BeforeStart {
        std::map<FString, std::string> folder;
        std::set<FString> pinned;
        std::map<FString, std::string> undamaged;
        std::int32_t showNumber;
        bool operator==(const BeforeStart&) const = default;
    };
    std::map<std::size_t, BeforeStart> m_before;  // by step
    std::vector<std::string> m_texts;
    std::vector<State> m_states;
    std::vector<bool> m_told;
    std::vector<std::vector<std::string>> m_notices;
    std::vector<long> m_counts;
    std::vector<std::size_t> m_failedBy;  // failures by the end of each step
};

// The steps of a life, each as the game's screens make it.
namespace steps {

const Life::Step k_start = {"start", [](Life& life) { life.start(); }, true};
const Life::Step k_menuVisit = {"a menu visit", [](Life& life) { life.data().loadUserData(); }, false, true};
const Life::Step k_create = {"the wizard's create", [](Life& life) { life.create(k_newName); }};
const Life::Step k_showStart = {"the show's start", [](Life& life) { life.startShow(); }};
const Life::Step k_showEnd = {"the show's end", [](Life& life) { life.endShow(); }};
const Life::Step k_editLook = {"Edit look's Done", [](Life& life) {
                                   GMRPlayerProfile* profile = life.current();
                                   if (!profile) return;
                                   // The editor offers the items the profile owns: these were won.
                                   AvatarVisualRecord look = AvatarPreset::Guy2;
                                   look.m_name = profile->getAvatarVisual().m_name;
                                   profile->unlockOutfits(wornItemsOf(look));
                                   profile->getAvatarVisual() = look;
                                   profile->save();
                               }};

}  // namespace steps

const std::vector<Life::Step>& Life::soundLife() {
    static const std::vector<Step> life = {
        steps::k_start,
        steps::k_create,
        steps::k_showStart,
        steps::k_showEnd,
        // The window is closed on the results: the game starts again.
        {"a restart on the results", [](Life& life) { life.start(); }, true},
        steps::k_menuVisit,
        {"the next show's start", [](Life& life) { life.startShow(); }},
        {"the next show's end", [](Life& life) { life.endShow(); }},
        {"leaving the show",
         [](Life& life) {
             life.data().settings().setCurrentQuestionId(7);
             life.data().settings().save();
             if (GMRPlayerProfile* profile = life.current()) profile->captureShowState(false);
         }},
        {"the menu after the show", [](Life& life) { life.data().loadUserData(); }, false, true},
        steps::k_editLook,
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
    return life;
}

// The old profiles' files are damaged while they are in play, and none can be moved aside: the
// menu visit saves each profile in a free slot. Later the player removes BO's file, puts ANN's
// back as it was (an older copy), and CY's can be moved again.
const std::vector<Life::Step>& Life::heldLife() {
    static const std::vector<Step> life = {
        steps::k_start,
        {"the old files are damaged and held",
         [](Life& life) {
             for (const char16_t* name : {u"p0.xml", u"p1.xml", u"p2.xml"}) life.damage(name);
         },
         false, false, true},
        steps::k_menuVisit,
        steps::k_create,
        steps::k_showStart,
        steps::k_showEnd,
        {"the player removes, restores and frees the held files",
         [](Life& life) {
             life.removeFile(u"p1.xml");
             life.restore(u"p0.xml");
             life.unpin(u"p2.xml");
         }},
        {"the next menu visit", [](Life& life) { life.data().loadUserData(); }, false, true},
        steps::k_editLook,
        {"a create after the holds", [](Life& life) { life.create(k_laterName); }},
        {"a last restart", [](Life& life) { life.start(); }, true},
    };
    return life;
}

class ProfileFaults : public testing::Test {
protected:
    ProfileFaults() {
        FLogHooks::setSink([](const std::string&) {});
    }
    ~ProfileFaults() override { FLogHooks::setSink(nullptr); }

    // The folder a life starts from: a first start, then the first `count` old profiles with
    // shows behind them, the first current.
    void makeFolder(std::size_t count) {
        Life setup(Life::soundLife(), {});
        setup.start();
        ProfileManager& profiles = setup.profiles();
        for (const std::string& name : std::vector<std::string>(k_oldNames.begin(), k_oldNames.begin() + count)) {
            EXPECT_TRUE(profiles.createProfile(FString::fromAscii(name), AvatarPreset::Guy1));
            GMRPlayerProfile& profile = *profiles.getCurrentProfile();
            profile.incrementShowCounter();
            profile.storeShowRecord(0, 700, true);
            EXPECT_TRUE(profile.save());
        }
        profiles.slot(0)->incrementShowCounter();
        profiles.selectSlot(0);
        setup.data().settings().m_musicVolume = 40;
        EXPECT_TRUE(setup.data().settings().save());
        m_folder = setup.files().files();
    }

    // The life without failures, which the runs with failures are checked against.
    const Life& reference(const std::vector<Life::Step>& steps) {
        m_reference = std::make_unique<Life>(steps, m_folder);
        m_reference->run({});
        return *m_reference;
    }

    // Every single failure of the life, and every pair of failures in one run whose second
    // failure comes in the step of the first or in the next one with operations of its own (every
    // pair of the whole life would take minutes), within `window` operations of the first when
    // given. Under a sanitizer the pairs are those whose second failure is one of the next few
    // operations in the same step.
    void everyFailureAndPair(const std::vector<Life::Step>& steps, long window = 0) {
        const Life& without = reference(steps);
        if (const std::string problems = check(*m_reference, nullptr); !problems.empty())
            ADD_FAILURE() << "without failures:\n" << problems;
        const long total = without.counts().back();
        ASSERT_GT(total, 100);
        std::size_t failures = 0;
        long runs = 0;
        if (testsupport::k_underSanitizer) window = window > 0 ? std::min(window, 6L) : 6;
        for (long first = 1; first <= total; ++first) {
            Life single(steps, m_folder);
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
            const long reach = window > 0 ? std::min(single.counts()[last], first + window) : single.counts()[last];
            for (long second = first + 1; second <= reach; ++second) {
                Life pair(steps, m_folder);
                pair.run({first, second}, &single);
                ++runs;
                if (const std::string problems = check(pair, &single); !problems.empty()) {
                    ADD_FAILURE() << describe(pair) << "\n" << problems;
                    if (++failures > 20) return;
                }
            }
        }
        std::printf("%ld operations, %ld runs; operations by step:", total, runs);
        for (long count : without.counts()) std::printf(" %ld", count);
        std::printf("\n");
    }

    // The check of one run; empty when it holds, else what went wrong.
    std::string check(Life& life, const Life* single) {
        std::ostringstream problems;
        const Life& reference = *m_reference;
        const std::vector<Life::Step>& steps = life.steps();
        const std::size_t stepCount = steps.size();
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
                if (!told && !life.states()[step].looksLike(without.states()[step]))
                    problems << "a failure changed '" << steps[step].name << "' and nothing was told\n";
            }
        }
        // Each notice once in a step.
        for (std::size_t step = 0; step < stepCount; ++step) {
            std::vector<std::string> texts = life.notices()[step];
            std::sort(texts.begin(), texts.end());
            if (std::adjacent_find(texts.begin(), texts.end()) != texts.end())
                problems << "'" << steps[step].name << "' told the same notice twice\n";
        }
        // Every profile is listed once.
        for (std::size_t step = 0; step < stepCount; ++step)
            listedOnce(life.states()[step], steps[step].name, problems);

        // A later load never changes a profile in play (one whose file is held may move to
        // another slot): what the game holds is the newest.
        for (std::size_t step = 1; step < stepCount; ++step) {
            if (!steps[step].reload) continue;
            const std::vector<std::string>& after = life.states()[step].memory;
            for (std::int32_t i = 0; i < ProfileManager::k_slots; ++i) {
                const std::string& before = life.states()[step - 1].memory[static_cast<std::size_t>(i)];
                if (before == k_emptySlot) continue;
                const bool kept =
                    std::any_of(after.begin(), after.begin() + ProfileManager::k_slots,
                                [&](const std::string& now) { return withoutFile(now) == withoutFile(before); });
                if (!kept) problems << "'" << steps[step].name << "' changed profile " << i << " in play\n";
            }
        }
        // Each start of the life whose files all worked, and one more after the life.
        for (std::size_t step = 1; step < stepCount; ++step)
            if (steps[step].start && life.failedBy()[step] == life.failedBy()[step - 1])
                checkLoad(life, life.states()[step], step - 1, steps[step].name, problems);
        const AfterStart& after = startAfter(steps, life.files().files());
        const State& loaded = after.loaded;
        checkLoad(life, loaded, stepCount - 1, "a start after the life", problems);
        listedOnce(loaded, "a start after the life", problems);
        if (!after.currentUsed) problems << "the current profile is an empty slot\n";
        // The old profiles are all there; when files are damaged, those in play at that moment.
        const auto inPlay = [](const State& state, const std::string& name) {
            return std::any_of(state.memory.begin(), state.memory.begin() + ProfileManager::k_slots,
                               [&](const std::string& held) { return nameOf(held) == name; });
        };
        const auto damage = std::find_if(steps.begin(), steps.end(), [](const Life::Step& s) { return s.damages; });
        for (const std::string& name : k_oldNames) {
            if (!inPlay(reference.states().front(), name)) continue;  // not in this life's folder
            const bool kept = damage == steps.begin() || damage == steps.end() ||
                              inPlay(life.states()[static_cast<std::size_t>(damage - steps.begin()) - 1], name);
            if (kept && !inPlay(loaded, name)) problems << "profile " << name << " is gone\n";
        }
        return problems.str();
    }

    // A start with working files on what a run left: what it loads, and whether the current
    // profile is a used one (when any is). Many runs leave the same folder: each is started once.
    struct AfterStart {
        State loaded;
        bool currentUsed = true;
    };
    const AfterStart& startAfter(const std::vector<Life::Step>& steps, const std::map<FString, std::string>& folder) {
        std::string key;
        for (const auto& [path, bytes] : folder) key += path.toUtf8() + '\0' + bytes + '\0';
        const std::size_t hash = std::hash<std::string>()(key);
        if (const auto found = m_afterStarts.find(hash); found != m_afterStarts.end()) return found->second;
        Life after(steps, folder);
        after.start();
        ProfileManager& profiles = after.profiles();
        return m_afterStarts[hash] = {after.state(), profiles.countUsedProfiles() == 0 ||
                                                         profiles.isSlotUsed(profiles.m_currentProfileId)};
    }

    static void listedOnce(const State& state, const char* when, std::ostringstream& problems) {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < ProfileManager::k_slots; ++i)
            if (state.memory[static_cast<std::size_t>(i)] != k_emptySlot)
                names.push_back(nameOf(state.memory[static_cast<std::size_t>(i)]));
        std::sort(names.begin(), names.end());
        if (const auto twice = std::adjacent_find(names.begin(), names.end()); twice != names.end())
            problems << "at '" << when << "' profile " << *twice << " is listed twice\n";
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
                 << failure.path.toUtf8() << ", in '" << life.steps()[step].name << "') ";
        }
        return text.str();
    }

    std::map<FString, std::string> m_folder;
    std::unique_ptr<Life> m_reference;
    std::unordered_map<std::size_t, AfterStart> m_afterStarts;
};

TEST_F(ProfileFaults, EveryFailureAndEveryPairKeepsEveryProfileAndIsTold) {
    makeFolder(2);
    everyFailureAndPair(Life::soundLife());
}

// Files held while their profiles are in play: each profile is saved in a free slot and told
// where; later, a held file the player removed ends its hold (its slot is written afresh, nothing
// is refused), one put back as it was (an older copy) does not bring the profile back twice, and
// one that can be moved at last is kept aside without saying the game goes on without anyone.
// Every failure and pair of that life keeps each profile listed once with its newest contents.
TEST_F(ProfileFaults, WithHeldFilesEveryProfileIsListedOnceAndEveryNoticeIsTrue) {
    makeFolder(3);
    const Life& life = reference(Life::heldLife());
    const auto step = [&](const char* name) {
        const auto& steps = life.steps();
        return static_cast<std::size_t>(
            std::find_if(steps.begin(), steps.end(), [&](const Life::Step& s) { return std::string(s.name) == name; }) -
            steps.begin());
    };
    const auto slotName = [&](std::size_t at, std::size_t slot) { return nameOf(life.states()[at].memory[slot]); };
    const std::size_t moved = step("a menu visit"), freed = step("the next menu visit");
    ASSERT_EQ(life.notices()[moved].size(), 1u);
    const std::string& told = life.notices()[moved][0];
    EXPECT_NE(told.find("ANN is saved in p3.xml from now on."), std::string::npos) << told;
    EXPECT_EQ(told.find("without them"), std::string::npos) << told;
    for (std::size_t slot : {3u, 4u, 5u}) EXPECT_EQ(slotName(moved, slot), k_oldNames[slot - 3]);

    ASSERT_EQ(life.notices()[freed].size(), 1u);
    const std::string& kept = life.notices()[freed][0];
    EXPECT_NE(kept.find("p2.xml.corrupt"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("without them"), std::string::npos) << kept;
    for (std::size_t slot : {0u, 1u, 2u}) {
        EXPECT_EQ(life.states()[freed].memory[slot], k_emptySlot) << slot;
        EXPECT_EQ(life.states()[freed].files[slot], k_emptySlot) << slot;
    }
    for (std::size_t at = freed + 1; at < life.steps().size(); ++at)
        EXPECT_TRUE(life.notices()[at].empty()) << life.steps()[at].name << ": " << life.notices()[at][0];
    // EVA takes the slot ANN's older copy left, and nothing of ANN's (her shows) with it.
    const std::string& eva = life.states()[step("a create after the holds")].memory[0];
    EXPECT_EQ(nameOf(eva), "EVA");
    EXPECT_EQ(eva.find("showHighScore"), std::string::npos) << eva;

    // The pairs within the next 10 operations: the steps of this life are long.
    everyFailureAndPair(Life::heldLife(), 10);
}

// A kill (a SIGKILL, a power cut) at any file operation of a first start or of a profile's
// creation, then a start on what is on disk: nothing is told, no temporary, pending or kept-aside
// file is left, and the new profile is there whole (its name, look and items) or not at all:
// there once its whole pair was on disk.
class ProfileKills : public testing::Test {
protected:
    ProfileKills() {
        FLogHooks::setSink([](const std::string&) {});
        FErrorReporter::instance().setMessageBoxForTest(
            [this](const std::string& text, const std::string&) { told.push_back(text); });
    }
    ~ProfileKills() override {
        FErrorReporter::instance().setMessageBoxForTest({});
        FLogHooks::setSink(nullptr);
    }
    std::vector<std::string> told;
};

TEST_F(ProfileKills, AKillAtAnyFileOperationOfACreateLeavesTheProfileWholeOrNotThere) {
    const auto life = [](FaultyFiles& files) {
        GMRUserData data;
        data.worker().startWith(k_root, files, salts());
        data.loadUserData();
        data.profileManager().createProfile(k_newName, AvatarPreset::Girl1, k_firstPrizes);
        data.profileManager().save();
    };
    AvatarVisualRecord look = AvatarPreset::Girl1;
    look.m_name = k_newName;
    long total = 0;
    {
        FaultyFiles files;
        life(files);
        total = files.count();
    }
    ASSERT_GT(total, 40);
    bool madeWhole = false;
    for (long kill = 1; kill <= total + 1; ++kill) {
        SCOPED_TRACE(kill);
        FaultyFiles files;
        files.killAt(kill);
        life(files);
        // Whether a pair on disk, main or pending, holds the new profile.
        GMRUserData probe;
        probe.worker().startWith(k_root, files, salts());
        bool onDisk = false;
        for (const char16_t* name : {u"p0.xml", u"p0.xml.new"}) {
            const auto file = files.files().find(k_root + name);
            const auto check = files.files().find(k_root + name + u".crc");
            if (file == files.files().end() || check == files.files().end()) continue;
            const std::vector<std::uint8_t> digest = probe.worker().digestOf(file->second);
            onDisk = onDisk || (std::string(digest.begin(), digest.end()) == check->second &&
                                file->second.find("<profileName>DEE<") != std::string::npos);
        }

        FaultyFiles after;
        after.files() = files.files();
        told.clear();
        GMRUserData data;
        data.worker().startWith(k_root, after, salts());
        data.loadUserData();
        EXPECT_TRUE(told.empty()) << told.front();
        for (const auto& [path, bytes] : after.files()) {
            const std::string name = path.toUtf8();
            EXPECT_TRUE(name.ends_with(".xml") || name.ends_with(".xml.crc")) << name;
        }
        ProfileManager& profiles = data.profileManager();
        EXPECT_LE(profiles.countUsedProfiles(), 1);
        EXPECT_EQ(profiles.isSlotUsed(0), onDisk);
        if (!profiles.isSlotUsed(0)) continue;
        madeWhole = true;
        const GMRPlayerProfile& made = *profiles.slot(0);
        EXPECT_EQ(made.getProfileName(), k_newName);
        EXPECT_TRUE(made.getAvatarVisual().equals(look));
        for (const GSPrizeEntry& item : [&] {
                 GSPrizeList items = wornItemsOf(look);
                 items.insert(items.end(), k_firstPrizes.begin(), k_firstPrizes.end());
                 return items;
             }()) {
            const std::vector<std::int32_t> owned = made.getUnlockedOutfits(0, item.m_type);
            EXPECT_NE(std::find(owned.begin(), owned.end(), item.m_id), owned.end()) << item.m_type << " " << item.m_id;
        }
    }
    EXPECT_TRUE(madeWhole);
}

}  // namespace
