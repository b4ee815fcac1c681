// FMemoryStreambuf: a read-only stream over a memory block. The plain form does not own the
// block; the shared form keeps its owner alive until the stream is destroyed.
#pragma once

#include "Utilities/FInStreambuf.h"
#include "Utilities/FSharedPtr.h"

#include <cstddef>

class FMemoryStreambuf : public FInStreambuf {
public:
    FMemoryStreambuf(const void* block, std::size_t size);
    // `owner` keeps the block alive (a shared buffer, a loaded asset).
    template <class T>
    FMemoryStreambuf(const void* block, std::size_t size, const FSharedPtr<T>& owner) : FMemoryStreambuf(block, size) {
        if (FSharedPtrHolder* holder = owner.holder()) {
            holder->addRef();
            m_owner = FSharedPtr<void>::fromHolder(holder);
        }
    }

    void start() override {}
    const char* bytesInPlace(std::int64_t at, std::int64_t count) const override;

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;

private:
    // Fixed at construction, unlike the get area's pointers (and the data size, which a class
    // derived further sets through the virtual base).
    const char* m_block;
    std::int64_t m_blockSize;
    FSharedPtr<void> m_owner;
};
