/*
 * Gives each message sole ownership of its callback delegates: copies clone them, and assignment
 * and destruction free them.
 */
#include "PopupMessage.h"

PopupMessage::PopupMessage(const PopupMessage& other)
    : text(other.text),
      firstCaption(other.firstCaption),
      secondCaption(other.secondCaption),
      type(other.type),
      style(other.style),
      kind(other.kind),
      autoPop(other.autoPop) {
    copyCallbacks(other.callbacks);
}

PopupMessage& PopupMessage::operator=(const PopupMessage& other) {
    // Without this check, freeCallbacks would empty the very map that is about to be copied.
    if (this == &other) return *this;
    text = other.text;
    firstCaption = other.firstCaption;
    secondCaption = other.secondCaption;
    type = other.type;
    style = other.style;
    kind = other.kind;
    autoPop = other.autoPop;
    // Freed first, so that keys the other message lacks do not survive the assignment.
    freeCallbacks();
    copyCallbacks(other.callbacks);
    return *this;
}

PopupMessage::~PopupMessage() { freeCallbacks(); }

void PopupMessage::copyCallbacks(const PopupCallbacks& source) {
    for (const auto& [key, delegate] : source) {
        // A new key starts as a null slot; the reference lets the clone land in the map itself.
        FDelegate<void()>*& slot = callbacks[key];
        assignDelegateClone(slot, delegate);
    }
}

const FDelegate<void()>* PopupMessage::callback(std::int32_t key) const {
    const auto found = callbacks.find(key);
    return found == callbacks.end() ? nullptr : found->second;
}

void PopupMessage::freeCallbacks() {
    // The map holds raw pointers, so clearing it alone would leak the delegates.
    for (auto& entry : callbacks) freeDelegate(entry.second);
    callbacks.clear();
}
