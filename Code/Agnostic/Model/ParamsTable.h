// ParamsTable: the show's tunables, the globals that the script "Scripts/params.lua" leaves after
// its one run. The application object makes it at start-up; the show reads each value by name
// when it needs it, through the script's getters (which wait for the run).
//
// Threads: made and read on the application thread; the script runs on a pooled thread.
#pragma once

#include "Modules/Script/FScriptInstance.h"

#include <cstdint>

class ParamsTable final : public ScriptTable {
public:
    // The script the application reads its tunables from, under "Scripts/".
    static constexpr const char* k_scriptName = "params.lua";

    // The keys the program reads (integers; times in milliseconds).
    static constexpr const char* k_test = "test";
    static constexpr const char* k_bbTimeForHighLightMove = "BBTimeForHighLightMove";
    static constexpr const char* k_bbTimeToShift = "BBTimeToShift";
    static constexpr const char* k_bbTimeForShowing = "BBTimeForShowing";
    static constexpr const char* k_bbTimeToChoose = "BBTimeToChoose";
    static constexpr const char* k_bbTimeToPutOff = "BBTimeToPutOff";
    static constexpr const char* k_bbTimeForSkippedTurn = "BBTimeForSkippedTurn";
    static constexpr const char* k_bbTimeForSkippedHighLightMove = "BBTimeForSkippedHighLightMove";
    static constexpr const char* k_bbTimeForSkippedShift = "BBTimeForSkippedShift";
    static constexpr const char* k_bbOneCashLevelToApplause = "BBOneCashLevelToApplause";
    static constexpr const char* k_bbTwoCashLevelToApplause = "BBTwoCashLevelToApplause";
    static constexpr const char* k_bbTimeForAIToAnswer = "BBTimeForAIToAnswer";
    static constexpr const char* k_bbTimeForHumanToAnswer = "BBTimeForHumanToAnswer";
    static constexpr const char* k_qrTimeForBuzzer = "QRTimeForBuzzer";
    static constexpr const char* k_qrTimeForAIPlayersToAnswer = "QRTimeForAIPlayersToAnswer";
    static constexpr const char* k_qrTimeForHumanPlayerToAnswer = "QRTimeForHumanPlayerToAnswer";
    static constexpr const char* k_qrTimeForReveal = "QRTimeForReveal";
    static constexpr const char* k_qrTimeToShowMessage = "QRTimeToShowMessage";
    static constexpr const char* k_qrTimeForShowHelp = "QRTimeForShowHelp";
    static constexpr const char* k_timeForSpinOrpass = "TimeForSpinOrpass";
    static constexpr const char* k_qrNbOfQuestionsPerRound = "QRNbOfQuestionsPerRound";
    // A table of rows of 18 square types, one per board position; at least 48 rows.
    static constexpr const char* k_bbGrids = "BBGrids";
    static constexpr std::int32_t k_gridSquares = 18;
    static constexpr std::int32_t k_gridRows = 48;

    // Starts the script's run (raises the script runner's errors when it cannot be read).
    explicit ParamsTable(const char* scriptName = k_scriptName) : ScriptTable(scriptName) {}

    // Waits for the run and reads "test"; a script without it stops the run with the script
    // runner's error.
    void read() override;

    std::int32_t test() const { return m_test; }
    // The script's values, for the show's readers.
    FScriptInstance& script() { return m_script; }

private:
    std::int32_t m_test = 0;
};
