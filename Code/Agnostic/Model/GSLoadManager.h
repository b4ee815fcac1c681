// Reading the game's own data files into objects: GSLoadManager reads one XML file (document
// element "root") into anything with serialize(FSerializer&). It raises engine errors for files
// that are missing: the game cannot run without its data.
//
// Threads: the thread that owns the game model.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FSerializer.h"
#include "Utilities/FString.h"

class GSLoadManager : public FBase {
public:
    GSLoadManager() = default;
    ~GSLoadManager() { untrack(); }
    GSLoadManager(const GSLoadManager&) = delete;
    GSLoadManager& operator=(const GSLoadManager&) = delete;

    // Reads the file at `path` into `target`. Raises "System error, File '<path>' could not be
    // loaded." when no mount has the file and "System error,  Avatar settings could not be
    // loaded." when it cannot be opened; the target's own errors and the serializer's (a
    // missing element, a document that does not parse) pass through. True otherwise.
    template <class Target>
    bool load(Target& target, const FString& path) {
        read(
            path, [](FSerializer& serializer, void* object) { static_cast<Target*>(object)->serialize(serializer); },
            &target);
        return true;
    }

    // The mounts' records of `path` opened as a stream; null when there is none (no error).
    static FInStreamPtr openFirst(const FString& path);

private:
    void read(const FString& path, void (*serialize)(FSerializer&, void*), void* target);
};
