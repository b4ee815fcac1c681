// FDataAsset: the raw data asset (screen-file record kind 0): its decoded form is the bytes of its
// source, read by the raw-data loader (AssetLoader, Modules/Graphics/FAssetLoader.h), whose service it
// takes at construction.
//
// Threads: as every asset; the data is written by the decode under the asset's lock.
#pragma once

#include "Images/FAsset.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>

class FDataAsset : public FAsset {
public:
    // Any thread: no data; the loader of the raw-data slot when there is one.
    FDataAsset();
    ~FDataAsset() override;

    // The loader's decode: the bytes and their count, replacing what the asset held.
    void setData(const FSharedPtr<void>& data, std::int64_t size);

    const FSharedPtr<void>& data() const { return m_data; }
    std::int64_t size() const { return m_size; }
    const std::uint8_t* bytes() const { return static_cast<const std::uint8_t*>(m_data.get()); }

private:
    FSharedPtr<void> m_data;
    std::int64_t m_size = 0;
};
