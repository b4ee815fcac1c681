// FMakerRegistry: makes objects by a number that files store (a type hash, a record kind): each
// number has a maker registered for it; an unregistered number makes nothing.
//
// Threads: registration before the makers are used; creation from one thread at a time.
#pragma once

#include <map>

template <class Key, class Handle>
class FMakerRegistry {
public:
    using Maker = Handle (*)();

    // Adds or replaces the maker of a number.
    void registerType(Key key, Maker maker) { m_makers[key] = maker; }
    bool knows(Key key) const { return m_makers.count(key) != 0; }
    // A new object for the number, or an empty handle for a number nobody registered.
    Handle create(Key key) const {
        const auto found = m_makers.find(key);
        return found == m_makers.end() ? Handle() : found->second();
    }

    // The maker of a class built with no arguments.
    template <class T>
    static Handle make() {
        return Handle::wrap(new T());
    }

private:
    std::map<Key, Maker> m_makers;
};
