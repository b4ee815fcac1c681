#include "Graph/FDataAsset.h"

#include "Utilities/FServiceSlots.h"

FDataAsset::FDataAsset() {
    if (auto link = debugLink()) link->assetType(this);
    setLoaderFromSlot(FServiceSlots::k_slotLoaderRawData);
}

FDataAsset::~FDataAsset() { m_data.release(); }

void FDataAsset::setData(const FSharedPtr<void>& data, std::int64_t size) {
    m_data = data;
    m_size = size;
}
