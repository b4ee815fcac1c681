// PopupMessage: one message of the pop-up queue: its text, button captions (choice messages),
// which buttons it shows, the raiser's kind code and its answer callbacks. Copying a message
// clones its callbacks; destroying it frees them.
#pragma once

#include "Utilities/FDelegate.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <map>

// Callbacks of a question: key 0 runs when button 1 confirms it, key 1 when button 0 declines it.
using PopupCallbacks = std::map<std::int32_t, FDelegate<void()>*>;

struct PopupMessage {
    // Buttons shown: none, two (a question), one.
    static constexpr std::int32_t k_noButton = -1;
    static constexpr std::int32_t k_question = 1;
    static constexpr std::int32_t k_oneButton = 4;
    // Plain messages take the standard captions of their type; choice messages carry their own.
    static constexpr std::int32_t k_plain = 0;
    static constexpr std::int32_t k_choice = 1;

    PopupMessage() = default;
    PopupMessage(const PopupMessage& other);
    PopupMessage& operator=(const PopupMessage& other);
    ~PopupMessage();

    // Stores clones of the given callbacks (the caller keeps its own).
    void copyCallbacks(const PopupCallbacks& callbacks);
    // The callback of a key, or null.
    const FDelegate<void()>* callback(std::int32_t key) const;

    FSharedPtr<FString> text;
    FSharedPtr<FString> firstCaption;  // button 1 of a choice message
    FSharedPtr<FString> secondCaption;  // button 0 of a choice message
    std::int32_t type = k_noButton;
    std::int32_t style = k_plain;
    std::int32_t kind = 0;
    bool autoPop = false;
    PopupCallbacks callbacks;

private:
    void freeCallbacks();
};
