#include "GameScreenObjects.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace layouts::gamescreen {
namespace {

struct ListRun {
    std::int32_t first, last;
};

// Each list as runs of consecutive ids.
const std::vector<std::vector<ListRun>>& listRuns() {
    static const std::vector<std::vector<ListRun>> lists = {
        // 0 to 45: one comment line per square type, two for types 8 and 9
        {{6964, 6964}},
        {{6986, 6986}},
        {{6992, 6992}},
        {{6996, 6996}},
        {{6999, 6999}},
        {{7005, 7005}},
        {{7007, 7007}},
        {{7013, 7013}},
        {{7015, 7015}, {7014, 7014}},
        {{7017, 7017}, {7016, 7016}},
        {{6967, 6967}},
        {{6969, 6969}},
        {{6971, 6971}},
        {{6972, 6972}},
        {{6974, 6974}},
        {{6977, 6977}},
        {{6978, 6978}},
        {{6980, 6980}},
        {{6984, 6984}},
        {{6985, 6985}},
        {{6989, 6989}},
        {{6991, 6991}},
        {{6995, 6995}},
        {{6997, 6997}},
        {{6998, 6998}},
        {{7002, 7002}},
        {{7003, 7003}},
        {{7004, 7004}},
        {{7006, 7006}},
        {{7009, 7009}},
        {{7011, 7011}},
        {{6970, 6970}},
        {{6973, 6973}},
        {{6976, 6976}},
        {{6979, 6979}},
        {{6987, 6987}},
        {{6990, 6990}},
        {{6966, 6966}},
        {{6994, 6994}},
        {{7001, 7001}},
        {{7008, 7008}},
        {{7010, 7010}},
        {{6965, 6965}},
        {{6975, 6975}},
        {{6993, 6993}},
        {{7000, 7000}},
        {{6745, 6749}},  // 46 the opening
        {{6833, 6840}},  // 47 seat 0
        {{6853, 6860}},  // 48 seat 1
        {{6871, 6878}},  // 49 seat 2
        {{6723, 6726}},  // 50 before the reveal
        {{6732, 6734}},  // 51 board intro, first board round
        {{6735, 6737}},  // 52 board intro, second board round
        {{6798, 6798}},  // 53 the opening
        {{6788, 6791}},  // 54 first question of a round
        {{6792, 6795}},  // 55 a board round starts
        {{6804, 6808}},  // 56 next question
        {{6809, 6811}},  // 57 nobody buzzed
        {{6814, 6816}},  // 58 nobody right
        {{6821, 6823}},  // 59 passed spins to play
        {{6827, 6828}},  // 60 seat 0 earns 1 spin
        {{6829, 6830}},  // 61 seat 0 earns 3 spins
        {{6841, 6843}},  // 62 seat 0 plays the board
        {{6844, 6846}},  // 63 seat 0 at the end
        {{6847, 6848}},  // 64 seat 1 earns 1 spin
        {{6849, 6850}},  // 65 seat 1 earns 3 spins
        {{6861, 6863}},  // 66 seat 1 plays the board
        {{6864, 6866}},  // 67 seat 1 at the end
        {{6867, 6868}},  // 68 seat 2 earns 3 spins
        {{6885, 6885}},  // 69 seat 2 earns 1 spin
        {{6879, 6881}},  // 70 seat 2 plays the board
        {{6882, 6884}},  // 71 seat 2 at the end
        {{6890, 6894}},  // 72 whose turn to answer
        {{6886, 6889}},  // 73 answer comment
        {{6895, 6897}},  // 74 spin or pass
        {{6955, 6958}},  // 75 second question round
        {{7029, 7031}},  // 76 after the buzzer
        {{7116, 7118}},  // 77 to 80 grumkin lines
        {{7119, 7120}},
        {{7121, 7122}},
        {{7123, 7125}},
        {{6950, 6953}},  // 81 hurry up
    };
    return lists;
}

}  // namespace

std::span<const std::int32_t> hostLineList(int list) {
    static const std::vector<std::vector<std::int32_t>> expanded = [] {
        std::vector<std::vector<std::int32_t>> out;
        for (const auto& runs : listRuns()) {
            std::vector<std::int32_t> ids;
            for (const ListRun& run : runs)
                for (std::int32_t id = run.first; id <= run.last; ++id) ids.push_back(id);
            out.push_back(std::move(ids));
        }
        return out;
    }();
    if (list < 0 || list >= static_cast<int>(expanded.size()))
        throw std::out_of_range("no host-line list " + std::to_string(list));
    return expanded[static_cast<std::size_t>(list)];
}

}  // namespace layouts::gamescreen
