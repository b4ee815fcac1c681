/*
 * Allocates a new stream for each call and keeps no pointer to it.
 */
#include "Modules/Files/FZLibModule.h"

#include "Modules/Files/FZLibStreambuf.h"

FSubStreambuf* FZLibModule::Service::makeInflateStream(const FZipEntryParams& params) const {
    return new FZLibStreambuf(params);
}
