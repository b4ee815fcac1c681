#include "Modules/FZLibModule.h"

#include "Modules/FZLibStreambuf.h"

FSubStreambuf* FZLibModule::Service::makeInflateStream(const FZipEntryParams& params) const {
    return new FZLibStreambuf(params);
}
